#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace cubiscope {

class Raster;

// Save Image: asks for a file name and writes the picture there as a BMP file. Remembers the
// name chosen last for the next time.
class SaveDialog final : public QObject {
    Q_OBJECT

public:
    explicit SaveDialog(QObject *parent = nullptr);

    QString fileName() const { return m_fileName; }

    // Runs the dialog over `window` and, when the user accepts a name, writes `picture` there;
    // a failure is reported in a message box. Returns whether a file was written.
    bool saveImage(QWidget *window, const Raster &picture);

private:
    QString m_fileName = QStringLiteral("Cubiscope.bmp");
};

} // namespace cubiscope
