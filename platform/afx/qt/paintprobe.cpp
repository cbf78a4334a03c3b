#include "platform/afx/qt/paintprobe.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace
{

class CFirstPaintProbe : public QObject
{
public:
    explicit CFirstPaintProbe(int fd) : QObject(qApp), m_nFd(fd) {}

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* widget = object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
        if (event->type() != QEvent::Paint || !widget || !widget->isWindow())
            return false;
        qApp->removeEventFilter(this);
        // The window's paint event comes before its children's and before the flush to the
        // screen; a queued call runs once all of that has returned to the event loop.
        QPointer<QWidget> window(widget);
        QMetaObject::invokeMethod(this, [this, window] { Report(window); }, Qt::QueuedConnection);
        return false;
    }

private:
    void Report(const QPointer<QWidget>& window)
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        char line[80];
        const int n = std::snprintf(line, sizeof line, "%lld %d %d\n",
                                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                                    window ? window->width() : 0, window ? window->height() : 0);
        if (::write(m_nFd, line, static_cast<std::size_t>(n)) < 0)
            std::perror("AFX_FIRST_PAINT_FD");
        ::close(m_nFd);
        deleteLater();
    }

    int m_nFd;
};

} // namespace

void AfxInstallFirstPaintProbe()
{
    const char* value = std::getenv("AFX_FIRST_PAINT_FD");
    if (value == nullptr || *value == '\0')
        return;
    char* end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 1023)
        return;
    // Children the program starts must not hold the descriptor open.
    ::unsetenv("AFX_FIRST_PAINT_FD");
    qApp->installEventFilter(new CFirstPaintProbe(static_cast<int>(fd)));
}
