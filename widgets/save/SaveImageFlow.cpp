#include "SaveImageFlow.h"

#include "BmpFileWriter.h"
#include "FileMessageBox.h"

#include <QGuiApplication>

namespace cubiscope {

SaveImageFlow::SaveImageFlow(QObject *parent) : QObject(parent) {}

SaveImageFlow::~SaveImageFlow()
{
    delete m_dialog;
}

bool SaveImageFlow::chooseFileName(QWidget *window)
{
    if (!m_dialog) {
        m_dialog = new SaveFileDialog(window);
        m_dialog->setObjectName(QStringLiteral("SaveFileDialog"));
    } else if (m_dialog->parentWidget() != window) {
        m_dialog->setParent(window, m_dialog->windowFlags());
    }
    // A full name opens its folder; the first name, which has none, opens the default folder.
    m_dialog->selectFile(m_fileName);
    if (m_dialog->exec() != QDialog::Accepted)
        return false;
    m_fileName = m_dialog->chosenFile();
    return true;
}

bool SaveImageFlow::saveImage(QWidget *window, const Raster &picture)
{
    if (!chooseFileName(window))
        return false;
    const std::optional<QString> failure = writeBmpFile(m_fileName, picture);
    if (failure)
        FileMessageBox(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), *failure,
                       m_fileName, QMessageBox::Ok, window)
            .ask();
    return !failure;
}

} // namespace cubiscope
