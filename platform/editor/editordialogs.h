// The editor's own dialogs: number prompt, find/replace and options.
#pragma once

#include <QDialog>
#include <functional>

#include "platform/editor/codemax.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace qv::editor {

// Name of an editor command for the keyboard page; empty for a number the editor lacks.
QString commandName(int cmd);
// Hot key as the user reads it, e.g. "Ctrl+L".
QString hotKeyText(const HotKey& k);
// The colour an index is drawn in (0x00BBGGRR): its own, or the editor's default for it
// while it holds -1.
int shownColor(const int (&colors)[31], int index);
// Modifier bits (1 Ctrl, 2 Alt, 4 Shift) of Qt modifiers, and the name of a key.
int modifierBits(Qt::KeyboardModifiers m);
QString keyName(int qtKey);

// Asks for a whole number without blocking; done runs when the user accepts.
void askNumber(QWidget* parent, const QString& title, const QString& label, int value, int min,
               int max, std::function<void(int)> done);

// Find and replace, one dialog in two modes; modeless.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent);
    void setReplaceMode(bool on);
    void load(const FindAnswer& a);
    FindAnswer answer(FindAnswer::Action action) const;
    // What the last search came to ("Cannot find ...", how many were replaced); empty
    // after a search that found its text.
    void showResult(const QString& text);
signals:
    void requested(const qv::editor::FindAnswer& answer);
private:
    QLineEdit* m_what;
    QLineEdit* m_with;
    QWidget* m_withLabel;
    QCheckBox* m_case;
    QCheckBox* m_word;
    QCheckBox* m_regExp;
    QLabel* m_status;
    QPushButton* m_replace;
    QPushButton* m_replaceAll;
};

// Colours, font, options and hot keys.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(QWidget* parent, const EditorSettings& s);
    EditorSettings result() const;
private:
    void showColors();
    void fillKeys();
    EditorSettings m_s;
    QTableWidget* m_colors;
    QFontComboBox* m_font;
    QDoubleSpinBox* m_size;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QCheckBox* m_under;
    QCheckBox* m_strike;
    QComboBox* m_styles[12];
    QCheckBox* m_selBounds;
    QCheckBox* m_leftMargin;
    QCheckBox* m_tips;
    QCheckBox* m_numbering;
    QSpinBox* m_numStart;
    QComboBox* m_numStyle;
    QTableWidget* m_keys;
    QKeySequenceEdit* m_keyEdit;
};

}  // namespace qv::editor
