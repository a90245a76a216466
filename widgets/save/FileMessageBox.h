#pragma once

#include <QMessageBox>
#include <QString>

namespace cubiscope {

// A file name as the messages quote it, so that spaces at its ends show.
QString quotedFileName(const QString &fileName);

// A message box or question whose text names a file. The text is plain, never rich text, so a
// name shows exactly as it is spelt, tags and all. The name is broken into lines that fit the
// screen, between any two characters; a name too long even for that shows its beginning and its
// end around an ellipsis, and the box's details then hold the whole text, name and all.
class FileMessageBox final : public QMessageBox {
    Q_OBJECT

public:
    // `text` holds `fileName` once, as it is to be read.
    FileMessageBox(Icon icon, const QString &title, const QString &text, const QString &fileName,
                   StandardButtons buttons, QWidget *parent);

    // Shows the box until it is answered and returns the button pressed (NoButton when closed
    // otherwise).
    StandardButton ask(StandardButton defaultButton = NoButton);
};

} // namespace cubiscope
