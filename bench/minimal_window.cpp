// The yardstick for Cubiscope's start-up, memory, idle and latency figures: the least a Qt
// Widgets program does to show a screen-sized window and repaint it every 100 ms. Like
// Cubiscope, it shows its first frame on its first tick: a white pixel at (16, 16) on silver,
// where Cubiscope shows its first lattice dot. A press marks the pixel under the pointer red, or
// unmarks it, and repaints that pixel at once: the toolkit's own way from a press to the screen.

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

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
        for (const QPoint &mark : m_marks)
            painter.fillRect(mark.x(), mark.y(), 1, 1, Qt::red);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint at = event->position().toPoint();
        const auto found = std::find(m_marks.begin(), m_marks.end(), at);
        if (found == m_marks.end())
            m_marks.push_back(at);
        else
            m_marks.erase(found);
        update(at.x(), at.y(), 1, 1);
    }

private:
    QTimer m_timer;
    bool m_ticked = false;
    std::vector<QPoint> m_marks;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MinimalWindow window;
    window.show();
    return app.exec();
}
