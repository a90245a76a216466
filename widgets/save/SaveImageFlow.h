#pragma once

#include "SaveFileDialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace cubiscope {

class Raster;

// Save Image: asks for a file name and writes the picture there as a BMP file. Remembers the
// full name chosen last, also when writing to it then failed, and offers it the next time.
class SaveImageFlow final : public QObject {
    Q_OBJECT

public:
    explicit SaveImageFlow(QObject *parent = nullptr);
    ~SaveImageFlow() override;

    QString fileName() const { return m_fileName; }

    // Runs the dialog, modal to the whole application, over `window` and, when the user accepts
    // a name, writes `picture` there, as long as the name still leads to the file that the user
    // agreed to replace (or to none, for a new file). A failure is reported in a message box
    // captioned with the application's name, and so is a file that was written but may not be
    // safely on the disk. Returns whether a file was written.
    bool saveImage(QWidget *window, const Raster &picture);

private:
    bool chooseFileName(QWidget *window);

    QString m_fileName = QStringLiteral("Cubiscope.bmp");
    FileIdentity m_chosenIdentity;
    QPointer<SaveFileDialog> m_dialog;
};

} // namespace cubiscope
