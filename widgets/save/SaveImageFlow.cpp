#include "SaveImageFlow.h"

#include "BmpFileWriter.h"
#include "FileMessageBox.h"

#include <QGuiApplication>

#include <utility>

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
    m_chosenIdentity = m_dialog->takeChosenIdentity();
    return true;
}

bool SaveImageFlow::saveImage(QWidget *window, const Raster &picture)
{
    if (!chooseFileName(window))
        return false;
    const BmpWriteResult result =
        writeBmpFile(m_fileName, picture, std::exchange(m_chosenIdentity, {}));
    if (result.message)
        FileMessageBox(result.written ? QMessageBox::Warning : QMessageBox::Critical,
                       QGuiApplication::applicationDisplayName(), *result.message, m_fileName,
                       QMessageBox::Ok, window)
            .ask();
    return result.written;
}

} // namespace cubiscope
