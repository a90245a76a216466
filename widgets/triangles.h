#pragma once

#include "core/DrawingSession.h"
#include "core/Geometry.h"
#include "core/MaskedImage.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QTimer;

namespace cubiscope {

class BevelFrame;
class BevelPanel;
class DrawingArea;
class EraserButton;
class SaveImageFlow;
class ShapePalette;
struct MainLayout;

// The main window: the drawing area over the shape palette, with the eraser, save, help and exit
// buttons beside it. Frame and title bar included, it covers what the desktop leaves free on the
// primary monitor, the whole screen where no panel takes part of it; MainWindowPlacement keeps it
// there and has it laid out for the size it really has. Handlers are thin: they read
// the event, change the picture or the tool state through the core, and ask for a repaint of what
// changed, which the screen shows within the next frame. The one repaint tick, shortly after
// start-up, paints the blank picture and first shows it.
class TCubiscope final : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("AccessibleRole", "Window")

public:
    explicit TCubiscope(QWidget *parent = nullptr);
    ~TCubiscope() override;

    // The picture, the tool state and the sprite list, for reading.
    const Raster &drawBuffer() const { return Session.drawBuffer(); }
    const ToolState &toolState() const { return Session.toolState(); }
    const std::vector<MaskedImage> &sprites() const { return ImageList1; }
    bool gridDrawn() const { return Session.gridDrawn(); }

    // The sound of a refused press; the system beep unless replaced.
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }

    // Event handlers, one per control and event.
    void Timer1Timer();
    void ClearImageClick();
    void Image1MouseMove(QPoint position);
    void Image1MouseDown(QPoint position);
    void SaveImageClick();
    void HelpAboutClick();
    void ExitClick();
    void EraseCubeClick();
    void SpeedButtonClick(int shape);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void createControls();
    void layOut(const MainLayout &layout);
    void applyLayout(const MainLayout &layout);
    void pictureChanged(Rect area);
    // The palette and the eraser button show the tool state; every handler that changes it ends
    // here, and nothing else sets their buttons down or up.
    void showToolState();

    // Controls, as their object names call them.
    std::vector<MaskedImage> ImageList1;
    SaveImageFlow *SaveDialog1 = nullptr;
    ShapePalette *ButtonPanel = nullptr; // SpeedButton1 .. SpeedButton64
    QTimer *Timer1 = nullptr;            // the first repaint tick
    BevelFrame *ImageBorderBevel = nullptr;
    BevelPanel *ErasePanel = nullptr;
    QPushButton *ClearImage = nullptr;
    EraserButton *EraseCube = nullptr;
    BevelPanel *ControlPanel = nullptr;
    QPushButton *SaveImage = nullptr;
    QPushButton *HelpAbout = nullptr;
    QPushButton *Exit = nullptr;

    // The picture DrawBuffer and the tool state, which the handlers change by its rules.
    DrawingSession Session;
    // Shows Session's picture, so it is declared after the session and destroyed before it.
    std::unique_ptr<DrawingArea> Image1;
    QCursor m_cubeCursor;
    std::function<void()> m_beep;
    bool m_exitAfterSave = false; // Exit came while the file was being written
};

} // namespace cubiscope
