// Hot keys and keystroke macros shared by every editor, and the input hooks that
// turn key strokes and mouse buttons into commands and notifications.
#include <QKeyEvent>
#include <QMouseEvent>
#include <Qsci/qscimacro.h>
#include <algorithm>

#include "platform/editor/codemax_p.h"
#include "platform/editor/editordialogs.h"

namespace qv::editor {

// Keeps the hot key table and the ten macro slots that all editors share, and turns input events
// into commands and notifications. A stroke reaches Sci::event first as a shortcut override, where
// a match in the table claims it, and then keyPressEvent, where keyHook decides whether Scintilla
// still sees it. Impl::keyPressed looks strokes up in the table and holds the first half of a
// two-stroke key in pendingMods and pendingKey until the next stroke. Recordings pass between
// QsciMacro and MacroStore as UTF-8 text.
HotKeyTable& HotKeyTable::instance()
{
    static HotKeyTable table;
    return table;
}

std::vector<std::pair<int, HotKey>> HotKeyTable::defaults()
{
    // Modifier sets are compared as whole values, so these bits must agree with modifierBits():
    // Ctrl+Shift is 1 | 4 = 5 and matches neither 1 nor 4.
    constexpr int ctrl = 1, shift = 4;
    return {
        {125, {ctrl | shift, "U", 0, {}}},  // upper case
        {137, {ctrl, "A", 0, {}}},          // select all
        {147, {ctrl, "U", 0, {}}},          // lower case
        {168, {ctrl, "G", 0, {}}},          // go to line
        {169, {ctrl, "H", 0, {}}},          // replace
        {174, {shift, "F3", 0, {}}},        // find previous
        {176, {0, "F3", 0, {}}},            // find next
        {178, {ctrl, "F", 0, {}}},          // find
        {204, {ctrl, "F2", 0, {}}},         // toggle bookmark
        {205, {shift, "F2", 0, {}}},        // previous bookmark
        {206, {0, "F2", 0, {}}},            // next bookmark
        {207, {ctrl | shift, "F2", 0, {}}}, // clear bookmarks
        {kCmdUndo, {ctrl, "Z", 0, {}}},
        {kCmdRedo, {ctrl, "Y", 0, {}}},
        {kCmdCut, {ctrl, "X", 0, {}}},
        {kCmdCopy, {ctrl, "C", 0, {}}},
        {kCmdPaste, {ctrl, "V", 0, {}}},
    };
}

int HotKeyTable::count(int cmd) const
{
    return int(std::count_if(m_keys.begin(), m_keys.end(),
                             [cmd](const auto& e) { return e.first == cmd; }));
}

// n counts from 0 and drops only on entries of cmd: for a command with two keys, n = 1 passes the
// first and returns the second. An n out of range gives an empty HotKey.
HotKey HotKeyTable::item(int cmd, int n) const
{
    for (const auto& e : m_keys)
        if (e.first == cmd && n-- == 0)
            return e.second;
    return HotKey{};
}

void HotKeyTable::registerHotKey(int cmd, const HotKey& key)
{
    if (key.VirtKey1.isEmpty())
        return;
    // One key stroke triggers one command: a key registered again moves to the new command.
    unregisterHotKey(key);
    // After the last key of this command or of any before it: the table stays in
    // command order.
    const auto at = std::find_if(m_keys.begin(), m_keys.end(),
                                 [cmd](const auto& e) { return e.first > cmd; });
    // With keys for 137, 147 and 169, another key for 147 goes in before 169, behind the first
    // one, so item() numbers a command's keys in the order they were registered.
    m_keys.emplace(at, cmd, key);
}

void HotKeyTable::unregisterHotKey(const HotKey& key)
{
    std::erase_if(m_keys, [&](const auto& e) { return e.second == key; });
}

void HotKeyTable::clear()
{
    m_keys.clear();
}

// Goes through registerHotKey instead of copying, so the list may be unsorted: empty keys are
// dropped, and of two entries with the same key the later one wins. The list must not be this
// table's own m_keys, which is emptied before the loop reads it.
void HotKeyTable::setEntries(const std::vector<std::pair<int, HotKey>>& keys)
{
    m_keys.clear();
    for (const auto& e : keys)
        registerHotKey(e.first, e.second);
}

// Matches one-stroke keys only; two-stroke keys are left to Impl::keyPressed. 0 means no command,
// which callers test as false.
int HotKeyTable::commandFor(int modifiers, const QString& virtKey) const
{
    for (const auto& e : m_keys)
        if (e.second.VirtKey2.isEmpty() && e.second.Modifiers1 == modifiers &&
            e.second.VirtKey1.compare(virtKey, Qt::CaseInsensitive) == 0)
            return e.first;
    return 0;
}

MacroStore& MacroStore::instance()
{
    static MacroStore store;
    return store;
}

QByteArray MacroStore::get(int slot) const
{
    // A slot out of range reads like an empty one, so playMacro needs a single check for both.
    return slot >= 0 && slot < 10 ? m_slots[slot] : QByteArray();
}

bool MacroStore::set(int slot, const QByteArray& bytes)
{
    if (slot < 0 || slot >= 10)
        return false;
    // Storing empty bytes frees the slot again for recordingSlot().
    m_slots[slot] = bytes;
    return true;
}

void MacroStore::clear()
{
    for (QByteArray& b : m_slots)
        b.clear();
}

// ---------------------------------------------------------------------------
namespace detail {

bool Sci::event(QEvent* e)
{
    // Hot keys win over application shortcuts while the editor has the focus.
    if (e->type() == QEvent::ShortcutOverride && keyHook) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int bits = modifierBits(k->modifiers());
        if (HotKeyTable::instance().commandFor(bits, keyName(k->key()))) {
            // Accepting the override makes Qt deliver the stroke as an ordinary key press instead
            // of firing a shortcut. No command runs here; that is left to keyPressEvent.
            e->accept();
            return true;
        }
    }
    return QsciScintilla::event(e);
}

void Sci::keyPressEvent(QKeyEvent* e)
{
    // The hook goes first, and a stroke it takes never reaches Scintilla, so a hot key does not
    // also type or move the caret. afterInput follows in both cases.
    if (keyHook && keyHook(e))
        e->accept();
    else
        QsciScintilla::keyPressEvent(e);
    if (afterInput)
        afterInput();
}

void Sci::mousePressEvent(QMouseEvent* e)
{
    // Called before Scintilla handles the press, so the hook still finds the old caret and
    // selection; afterInput finds the new ones.
    if (mouseHook)
        mouseHook(e);
    QsciScintilla::mousePressEvent(e);
    if (afterInput)
        afterInput();
}

void Sci::mouseReleaseEvent(QMouseEvent* e)
{
    QsciScintilla::mouseReleaseEvent(e);
    if (afterInput)
        afterInput();
}

void Sci::focusInEvent(QFocusEvent* e)
{
    QsciScintilla::focusInEvent(e);
    if (focusHook)
        focusHook();
}

}  // namespace detail

// ---------------------------------------------------------------------------
namespace {

// The first empty slot receives a recording; with all ten full, slot 0.
int recordingSlot()
{
    for (int i = 0; i < 10; ++i)
        if (MacroStore::instance().get(i).isEmpty())
            return i;
    return 0;
}

}  // namespace

// The recording pointer is the state: null means idle, so the first call starts a recording and
// the second ends and stores it. A recording that saves as empty text leaves the slots as they
// were.
bool CodeMax::Impl::toggleRecording()
{
    if (!recording) {
        recording = new QsciMacro(sci);
        recording->startRecording();
        return true;
    }
    recording->endRecording();
    const QString text = recording->save();
    delete recording;
    recording = nullptr;
    if (!text.isEmpty())
        MacroStore::instance().set(recordingSlot(), text.toUtf8());
    return true;
}

bool CodeMax::Impl::playMacro(int slot)
{
    const QByteArray bytes = MacroStore::instance().get(slot);
    if (bytes.isEmpty())
        return false;
    QsciMacro m(sci);
    // Loading comes before the undo group is opened, so a macro that cannot be read returns
    // without leaving a group open.
    if (!m.load(QString::fromUtf8(bytes)))
        return false;
    // The whole macro becomes one undo step, however many edits it makes.
    send(QsciScintillaBase::SCI_BEGINUNDOACTION);
    m.play();
    send(QsciScintillaBase::SCI_ENDUNDOACTION);
    return true;
}

bool CodeMax::Impl::keyPressed(QKeyEvent* e)
{
    // A command run by a hot key asks the user for what it needs (go to line: the line).
    constexpr int kAskUser = -1;
    const int key = e->key();
    // A modifier pressed alone must leave before the pending stroke is looked at: otherwise
    // pressing Ctrl on the way to the second stroke would cancel the first.
    if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
        key == Qt::Key_Meta || key == Qt::Key_unknown || key == 0)
        return false;
    const int mods = modifierBits(e->modifiers());
    const QString name = keyName(key);
    const auto& keys = HotKeyTable::instance().entries();
    if (pendingMods >= 0) {
        const int pm = pendingMods;
        const QString pk = pendingKey;
        // The first stroke is spent whether or not the second one fits. A second stroke that
        // completes no key falls through and is tried below as a fresh stroke.
        pendingMods = -1;
        for (const auto& [cmd, k] : keys)
            if (k.Modifiers1 == pm && k.VirtKey1.compare(pk, Qt::CaseInsensitive) == 0 &&
                k.Modifiers2 == mods && !k.VirtKey2.isEmpty() &&
                k.VirtKey2.compare(name, Qt::CaseInsensitive) == 0) {
                q->executeCmd(cmd, kAskUser);
                return true;
            }
    }
    // A one-stroke key is tried before the two-stroke keys, so it wins over a longer one that
    // begins with the same stroke.
    if (const int cmd = HotKeyTable::instance().commandFor(mods, name)) {
        q->executeCmd(cmd, kAskUser);
        return true;
    }
    for (const auto& e2 : keys)
        if (e2.second.Modifiers1 == mods &&
            e2.second.VirtKey1.compare(name, Qt::CaseInsensitive) == 0 &&
            !e2.second.VirtKey2.isEmpty()) {
            // The stroke is kept and reported as handled, so it types nothing while the second is
            // awaited. If Ctrl+K begins a two-stroke key, pendingMods becomes 1 and pendingKey
            // names the K key.
            pendingMods = mods;
            pendingKey = name;
            return true;
        }
    return false;
}

void CodeMax::Impl::mousePressed(QMouseEvent* e)
{
    int button = 0;
    switch (e->button()) {
    case Qt::LeftButton: button = 1; break;
    case Qt::RightButton: button = 2; break;
    case Qt::MiddleButton: button = 4; break;
    default: return;
    }
    // These bits are not those of the hot key table: Shift is 1, Ctrl 2 and Alt 4, so Ctrl+Shift
    // gives 3 here and 5 there.
    int shift = 0;
    if (e->modifiers() & Qt::ShiftModifier)
        shift |= 1;
    if (e->modifiers() & Qt::ControlModifier)
        shift |= 2;
    if (e->modifiers() & Qt::AltModifier)
        shift |= 4;
    const QPoint p = e->position().toPoint();
    emit q->mouseDown(button, shift, p.x(), p.y());
}

}  // namespace qv::editor
