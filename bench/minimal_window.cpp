// The yardstick for Cubiscope's start-up, memory and idle figures: the least a Qt Widgets
// program does to show a screen-sized window and repaint it every 100 ms. Like Cubiscope, it
// shows its first frame on its first tick: a white pixel at (16, 16) on silver, where Cubiscope
// shows its first lattice dot.

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

class MinimalWindow final : public QWidget {
public:
    MinimalWindow()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        setGeometry(screen ? screen->geometry() : QRect(0, 0, 1024, 768));
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_ticked = true;
            update();
        });
        m_timer.start(100);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(192, 192, 192));
        if (m_ticked)
            painter.fillRect(16, 16, 1, 1, Qt::white);
    }

private:
    QTimer m_timer;
    bool m_ticked = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MinimalWindow window;
    window.show();
    return app.exec();
}
