/*
 * Passes a dialog to the installed handler or, with none set, to its own modal loop; a null dialog
 * counts as rejected.
 */
#include "dialogs/modal.h"

#include <QDialog>

#include "dialogs/dialoghost.h"

qint16 symtarget = 0;

namespace qv::dialogs {

namespace {
ModalHandler g_modal;
}

int runModal(QDialog* dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    if (g_modal)
        return g_modal(dialog);
    return dialog->exec();
}

void setModalHandler(ModalHandler handler) { g_modal = std::move(handler); }

}  // namespace qv::dialogs
