#pragma once

#include "BmpFileWriter.h"
#include "SaveFileDialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace cubiscope {

class Raster;

// Save Image: asks for a file name and writes the picture there as a BMP file. Remembers the
// full name chosen last, also when writing to it then failed, and offers it the next time.
class SaveImageFlow final : public QObject {
    Q_OBJECT

public:
    // Writes a picture under a name; runs on a thread of its own.
    using Writer = std::function<BmpWriteResult(const QString &fileName, const Raster &picture,
                                                const FileIdentity &chosen)>;

    explicit SaveImageFlow(QObject *parent = nullptr);
    ~SaveImageFlow() override;

    QString fileName() const { return m_fileName; }

    // Runs the dialog, modal to the whole application, over `window` and, when the user accepts
    // a name, writes a copy of `picture` there, as long as the name still leads to the file that
    // the user agreed to replace (or to none, for a new file). The file is written on a thread of
    // its own while this one goes on running timers, repaints and the desktop's requests; no
    // window of the program takes input meanwhile but Exit and Esc (see keepExitReachable), and
    // a window closed meanwhile closes once the save is over. A failure is reported in a message
    // box captioned with the application's name, and so is a file that was written but may not be
    // safely on the disk. Returns whether a file was written.
    bool saveImage(QWidget *window, const Raster &picture);

    // Whether a file is being written at this moment.
    bool isSaving() const { return m_saving; }

    // Puts `writer` in the place of writeBmpFile().
    void setWriter(Writer writer) { m_writer = std::move(writer); }

    // The button that ends the program: while a file is being written it still takes the pointer,
    // and its window still takes Esc, so that the user can ask to end then; the window ends once
    // the file is whole.
    void keepExitReachable(QWidget *exit) { m_exit = exit; }

private:
    bool chooseFileName(QWidget *window);
    BmpWriteResult writeAside(const Raster &picture);

    QString m_fileName = QStringLiteral("Cubiscope.bmp");
    FileIdentity m_chosenIdentity;
    QPointer<SaveFileDialog> m_dialog;
    Writer m_writer = writeBmpFile;
    QPointer<QWidget> m_exit;
    bool m_saving = false;
};

} // namespace cubiscope
