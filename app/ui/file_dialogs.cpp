/*
 * Builds a QFileDialog from a Request and, through ask(), runs it and returns a single path; a
 * caller of build() owns the dialog and shows it itself.
 */
#include "file_dialogs.h"

#include <QDir>
#include <QStandardPaths>

namespace FileDialogs {

QString startFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

std::unique_ptr<QFileDialog> build(QWidget* parent, const Request& request) {
    auto dialog = std::make_unique<QFileDialog>(parent, request.title, startFolder());
    dialog->setAcceptMode(request.mode);
    // Saving has to accept a name that is not on disk yet, while opening insists on an existing
    // file.
    dialog->setFileMode(request.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                                : QFileDialog::AnyFile);
    dialog->setNameFilters(request.nameFilters);
    dialog->setDefaultSuffix(request.defaultSuffix);
    // A suggested "a.txt" becomes the full path of a.txt in the start folder.
    if (!request.fileName.isEmpty())
        dialog->selectFile(QDir(startFolder()).filePath(request.fileName));
    return dialog;
}

QString ask(QWidget* parent, const Request& request) {
    const auto dialog = build(parent, request);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

} // namespace FileDialogs
