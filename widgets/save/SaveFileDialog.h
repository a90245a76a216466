#pragma once

#include "platform/ReplacingFile.h"

#include <QFileDialog>
#include <QString>

#include <utility>

namespace cubiscope {

// The dialog in which the user names the file to save the picture in. It is the toolkit's own
// (not the desktop's) save dialog, so it looks and behaves the same everywhere, with one filter,
// "Bitmaps" for "*.bmp", and no default extension: the name is taken exactly as typed. It reads
// and writes no settings: what it remembers (the folder, the view) lasts as long as the program.
//
// Before it accepts a name it asks exactly one question: whether to replace the file when it
// exists, or whether to create it when it does not. No to either keeps the dialog open. It notes
// which file the question was about, so that the save can make sure it writes that one. A name
// in a folder that does not exist or cannot be looked into (it cannot be searched, or it is a link
// that leads round in a circle), or one longer than the system allows, is refused before any
// question, and the dialog stays open. A folder's name opens that folder.
class SaveFileDialog final : public QFileDialog {
    Q_OBJECT

public:
    explicit SaveFileDialog(QWidget *parent = nullptr);

    // The full name (folder and file) that the user accepted last; empty before that.
    QString chosenFile() const { return m_chosenFile; }
    // The file that the name stood for when the user agreed to replace it, or none when the user
    // agreed to create it. The dialog holds it open until the save takes it.
    FileIdentity takeChosenIdentity() { return std::exchange(m_chosenIdentity, {}); }

public Q_SLOTS:
    void accept() override;
    void done(int result) override;

private:
    bool confirm(const QString &fileName, bool exists);

    QString m_chosenFile;
    FileIdentity m_chosenIdentity;
};

} // namespace cubiscope
