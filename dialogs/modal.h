// Modal showing of the dialogs' own windows, with a seam a test can script.
#pragma once

#include <functional>

class QDialog;

namespace qv::dialogs {

// Shows the dialog modally and returns its result (QDialog::Accepted or Rejected).
int runModal(QDialog* dialog);

// Seam: while set, the handler gets the dialog in place of a modal loop and returns the
// result; it may drive the dialog's controls and close it.
using ModalHandler = std::function<int(QDialog*)>;
void setModalHandler(ModalHandler handler);

}  // namespace qv::dialogs
