// Stand-ins for the window the dialogs work for: a tree built from the shared DOM, a
// text editor and the view shown; scripted modal dialogs; a recorded beep.
#pragma once

#include <QApplication>
#include <QDialog>
#include <deque>
#include <functional>
#include <vector>

#include "core/mymod.h"
#include "dialogs/dialoghost.h"
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/frmcharmap.h"
#include "dialogs/modal.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
#include "platform/ui/ui.h"

#include <ostream>

// Test messages show texts as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace dlgtest {

// An element's label: its start tag without "<", the closing "/" and ">".
inline QString label(const QString& markup)
{
    qsizetype end = markup.indexOf('>');
    if (end < 0)
        end = markup.size();
    if (end > 0 && markup[end - 1] == '/')
        --end;
    return end <= 1 ? QString() : markup.mid(1, end - 1);
}

class Host : public QuickTagHost {
public:
    qv::tree::TreeControl tree;
    qv::editor::CodeMax editor;
    int tab = 0;
    qint64 keys = 1;
    int elemeditorCalls = 0;

    // The shared DOM loaded with text, and the tree built from its document element.
    bool load(const QString& text)
    {
        if (!mymod::xmldoc().loadXML(text))
            return false;
        tree.clear();
        qv::dom::Node* root = mymod::xmldoc().documentElement();
        qv::tree::TreeNode* top = tree.add(nullptr, qv::tree::tvwLast, "1_", label(root->startTag()), 1, 1);
        addChildren(root, top);
        top->setSelected(true);
        return true;
    }

    std::unique_ptr<qv::dom::Node> elemeditor(const QString& name) override
    {
        ++elemeditorCalls;
        auto e = mymod::xmldoc().createElement(name);
        if (!e)
            qv::ui::msgBox(nullptr, qv::dom::nameError(name), qv::ui::Buttons::OK, qv::ui::Icon::Exclamation,
                           mymod::kAppTitle);
        return e;
    }
    QString nametree(const QString& markup) override { return label(markup); }
    int tabIndex() const override { return tab; }
    qv::tree::TreeControl* treeView() override { return &tree; }
    qv::dom::Node* GetNodepar(qv::tree::TreeNode* node) override
    {
        std::vector<int> path;
        for (qv::tree::TreeNode* n = node; n && n->parent(); n = n->parent()) {
            int pos = 0;
            for (qv::tree::TreeNode* p = n->previous(); p; p = p->previous())
                ++pos;
            path.insert(path.begin(), pos);
        }
        qv::dom::Node* d = node ? mymod::xmldoc().documentElement() : nullptr;
        for (int p : path)
            d = d ? d->child(p) : nullptr;
        return d;
    }
    QString trekey() override { return QString::number(++keys) + "_"; }
    qv::editor::CodeMax* textEditor() override { return &editor; }

    // The tree node at a path of sibling positions below the root.
    qv::tree::TreeNode* node(std::initializer_list<int> path)
    {
        qv::tree::TreeNode* n = tree.item(1);
        for (int p : path) {
            n = n ? n->child() : nullptr;
            for (int i = 0; n && i < p; ++i)
                n = n->next();
        }
        return n;
    }

private:
    void addChildren(qv::dom::Node* d, qv::tree::TreeNode* t)
    {
        for (int i = 0; i < d->childCount(); ++i) {
            qv::dom::Node* c = d->child(i);
            int image = 0;
            QString text = c->nodeValue();
            switch (c->nodeType()) {
            case qv::dom::NodeType::Element: image = 1; text = label(c->startTag()); break;
            case qv::dom::NodeType::ProcessingInstruction: image = 2; text = c->nodeName() + " " + c->nodeValue(); break;
            case qv::dom::NodeType::Comment: image = 3; break;
            case qv::dom::NodeType::CData: image = 4; break;
            case qv::dom::NodeType::Text: image = 5; break;
            default: break;
            }
            qv::tree::TreeNode* n = tree.add(t, qv::tree::tvwChild, trekey(), text, image, image);
            addChildren(c, n);
        }
    }
};

// Answers the dialogs' modal windows from a queue of scripts, each given the dialog and
// returning its result; the dialogs met are recorded by their names.
class ModalScript {
public:
    using Step = std::function<int(QDialog*)>;
    std::deque<Step> steps;
    std::vector<QString> shown;

    ModalScript()
    {
        qv::dialogs::setModalHandler([this](QDialog* d) {
            shown.push_back(d->objectName());
            if (steps.empty())
                return int(QDialog::Rejected);
            Step s = std::move(steps.front());
            steps.pop_front();
            return s(d);
        });
    }
    ~ModalScript() { qv::dialogs::setModalHandler({}); }
};

// The names of the widgets Tab reaches from first on, first included, n in all.
inline QStringList tabOrder(QWidget* first, int n)
{
    QStringList out;
    for (QWidget* w = first; w && out.size() < n; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            out << w->objectName();
    return out;
}

// The picker's part in a script: it collects text and inserts it.
inline ModalScript::Step pickSymbols(const QString& text)
{
    return [text](QDialog* d) {
        auto* picker = static_cast<frmCharacterMap*>(d);
        picker->txtChars->setText(text);
        picker->cmdInsert->click();
        return picker->result();
    };
}

// Shows a dialog as a modal run would, and makes it the active window.
inline void showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
}

class BeepRecorder {
public:
    int count = 0;
    BeepRecorder() { frmCharacterMap::setBeepHandler([this] { ++count; }); }
    ~BeepRecorder() { frmCharacterMap::setBeepHandler({}); }
};

}  // namespace dlgtest
