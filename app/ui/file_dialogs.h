#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

// The program's file dialogs: the desktop's own wherever the platform theme offers one (the
// xdg-desktop-portal, a desktop's theme), Qt's otherwise, starting in the user's documents
// folder. Nothing here asks for Qt's own dialog.
namespace FileDialogs {

struct Request {
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString title;
    QString fileName; // the suggested name of a file to save
    QStringList nameFilters;
    QString defaultSuffix; // added to a saved name typed without one
};

// The user's documents folder, or the home folder where there is none.
QString startFolder();
// The dialog of `request`, set up and not shown.
std::unique_ptr<QFileDialog> build(QWidget* parent, const Request& request);
// Shows the dialog and gives the chosen path, or an empty one.
QString ask(QWidget* parent, const Request& request);

} // namespace FileDialogs
