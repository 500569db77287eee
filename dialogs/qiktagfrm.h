// The "Quick Tags" window: a fixed list of markup templates, inserted into the tree (as
// an element) or into the text (around the editor's selection) by the view shown.
#pragma once

#include <QStringList>
#include <memory>

#include "dialogs/dialoghost.h"
#include "dialogs/twipsdialog.h"

class QListWidget;
class QPushButton;

class qiktagfrm : public qv::dialogs::TwipsDialog {
    Q_OBJECT
public:
    // Insert > Quick Tags: shows the window modeless over owner, or, when it is open,
    // only brings it forward (the host passed then is not needed).
    static qiktagfrm* mnuQuicktag_Click(QWidget* owner, std::unique_ptr<QuickTagHost> host);
    // The open window, or none.
    static qiktagfrm* current();
    // Closes the open window, if any (entering the preview does).
    static void closeWindow();

    // The 302 templates in their order: 66 declarations, then 236 element templates.
    static const QStringList& QuickTagTemplates();
    static constexpr int kDeclarations = 66;
    ~qiktagfrm() override;

    QListWidget* List1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void Form_Load();
    void OKButton_Click();
    void List1_DblClick();
    void CancelButton_Click();
    void addtotree();
    void addtotxt();

protected:
    void done(int r) override;

private:
    qiktagfrm(QWidget* owner, std::unique_ptr<QuickTagHost> host);
    QString selectedTemplate() const;
    std::unique_ptr<QuickTagHost> m_host;
};
