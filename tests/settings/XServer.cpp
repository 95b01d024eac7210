#include "XServer.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

#include <sys/prctl.h>

#include <csignal>
#include <optional>
#include <vector>

// After Qt's headers: Xlib defines macros such as None, Bool and Status.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int kPollMs = 20;

// A window can vanish between two requests about it; that is no reason to end the test,
// which Xlib's default handler would do.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

QString Missing(const QString& program) {
    return program + QStringLiteral(" is not installed (scripts/setup-debian.sh installs it)");
}

}  // namespace

void StartChild(QProcess& process, const QString& program, const QStringList& arguments) {
    // Killed when the test goes, however it goes, so that no server outlives it.
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(program, arguments);
}

struct TXServer::TConnection {
    Display* X = nullptr;
    TXWindow Root = 0;

    ~TConnection() {
        if (X) XCloseDisplay(X);
    }

    Atom Intern(const char* name) const { return XInternAtom(X, name, False); }

    // The first 32-bit item of a window property, if it has one of that type.
    std::optional<unsigned long> Property32(TXWindow window, const char* name, Atom type) const {
        Atom actualType = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::optional<unsigned long> value;
        if (XGetWindowProperty(X, window, Intern(name), 0, 1, False, type, &actualType, &format, &items,
                               &after, &data) == Success &&
            actualType == type && format == 32 && items == 1)
            value = *reinterpret_cast<unsigned long*>(data);  // Xlib hands 32-bit items as longs
        if (data) XFree(data);
        return value;
    }

    // Mapped, seen, and a window the window manager looks after (not a menu or a tip).
    bool IsViewableTopLevel(TXWindow window) const {
        XWindowAttributes attributes;
        return XGetWindowAttributes(X, window, &attributes) && attributes.map_state == IsViewable &&
               !attributes.override_redirect && attributes.c_class == InputOutput;
    }

    std::vector<TXWindow> Children(TXWindow window, TXWindow* parent = nullptr) const {
        TXWindow root = 0;
        TXWindow up = 0;
        TXWindow* children = nullptr;
        unsigned count = 0;
        std::vector<TXWindow> result;
        if (XQueryTree(X, window, &root, &up, &children, &count)) result.assign(children, children + count);
        if (children) XFree(children);
        if (parent) *parent = up;
        return result;
    }

    TXWindow Parent(TXWindow window) const {
        TXWindow parent = 0;
        Children(window, &parent);
        return parent;
    }

    TXWindow FindByPid(TXWindow under, qint64 pid) const {
        for (const TXWindow child : Children(under)) {
            if (Property32(child, "_NET_WM_PID", XA_CARDINAL) == static_cast<unsigned long>(pid) &&
                IsViewableTopLevel(child))
                return child;
            if (const TXWindow found = FindByPid(child, pid)) return found;
        }
        return 0;
    }
};

TXServer::TXServer() = default;

TXServer::~TXServer() {
    FConnection.reset();
    for (QProcess* process : {&FWindowManager, &FServer}) {
        if (process->state() == QProcess::NotRunning) continue;
        process->terminate();
        if (!process->waitForFinished(5000)) process->kill();
        process->waitForFinished(5000);
    }
}

QString TXServer::Start(int timeoutMs) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return Missing(QStringLiteral("Xvfb"));
    // -displayfd: the server picks a free display and writes its number to our pipe.
    StartChild(FServer, xvfb,
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-noreset")});
    const QDeadlineTimer deadline(timeoutMs);
    while (!FServer.canReadLine()) {
        if (deadline.hasExpired() || FServer.state() == QProcess::NotRunning)
            return QStringLiteral("Xvfb gave no display number: ") + QString::fromLocal8Bit(FServer.readAllStandardError());
        FServer.waitForReadyRead(kPollMs);
    }
    FName = QLatin1Char(':') + QString::fromLatin1(FServer.readLine().trimmed());

    XSetErrorHandler(IgnoreXError);
    FConnection = std::make_unique<TConnection>();
    FConnection->X = XOpenDisplay(FName.toLatin1().constData());
    if (!FConnection->X) return QStringLiteral("cannot connect to the display ") + FName;
    FConnection->Root = DefaultRootWindow(FConnection->X);
    // The first synthetic key press switches the server's keyboard map to that of the
    // test's input device; a window manager busy re-reading the map then missed Alt+F4 in
    // about one run of six. Press one harmless key now, before any client reads the map.
    return Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("shift")}, timeoutMs);
}

QString TXServer::StartWindowManager(int timeoutMs) {
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) return Missing(QStringLiteral("openbox"));
    FWindowManager.setProcessEnvironment(ClientEnvironment());
    FWindowManager.setStandardOutputFile(QProcess::nullDevice());
    FWindowManager.setStandardErrorFile(QProcess::nullDevice());
    StartChild(FWindowManager, openbox, {QStringLiteral("--sm-disable")});
    // Once it frames a window of ours, it manages every window shown after; one shown while
    // it is still starting would be taken over, and moved, some time later.
    Display* x = FConnection->X;
    const TXWindow probe = XCreateSimpleWindow(x, FConnection->Root, 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(x, probe);
    XFlush(x);
    const QDeadlineTimer deadline(timeoutMs);
    QString error;
    while (FConnection->Parent(probe) == FConnection->Root) {
        if (FWindowManager.waitForFinished(kPollMs)) error = QStringLiteral("openbox ended as it started");
        else if (deadline.hasExpired()) error = QStringLiteral("openbox framed no window");
        if (!error.isEmpty()) break;
    }
    XDestroyWindow(x, probe);
    XFlush(x);
    return error;
}

QProcessEnvironment TXServer::ClientEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("DISPLAY"), FName);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigFolder());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), FHome.filePath(QStringLiteral("cache")));
    // A folder of the owner's alone, as the runtime folder must be.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FHome.path());
    return environment;
}

QString TXServer::ConfigFolder() const {
    return FHome.filePath(QStringLiteral("config"));
}

QString TXServer::Run(const QString& program, const QStringList& arguments, int timeoutMs) const {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return Missing(program);
    QProcess process;
    process.setProcessEnvironment(ClientEnvironment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    StartChild(process, path, arguments);
    if (!process.waitForFinished(timeoutMs)) return program + QStringLiteral(" did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    return {};
}

TXWindow TXServer::WindowOf(qint64 pid) const {
    return FConnection->FindByPid(FConnection->Root, pid);
}

QRect TXServer::ClientRect(TXWindow window) const {
    XWindowAttributes attributes;
    int x = 0;
    int y = 0;
    TXWindow child = 0;
    if (!XGetWindowAttributes(FConnection->X, window, &attributes) ||
        !XTranslateCoordinates(FConnection->X, window, FConnection->Root, 0, 0, &x, &y, &child))
        return {};
    return QRect(x, y, attributes.width, attributes.height);
}

QRect TXServer::FrameRect(TXWindow window) const {
    // The frame is the window's ancestor that is a child of the root window.
    for (TXWindow parent = FConnection->Parent(window); parent && parent != FConnection->Root;
         parent = FConnection->Parent(window))
        window = parent;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(FConnection->X, window, &attributes)) return {};
    // x and y are the outer corner of the border, which lies round the width and height.
    const int border = 2 * attributes.border_width;
    return QRect(attributes.x, attributes.y, attributes.width + border, attributes.height + border);
}

void TXServer::RequestClose(TXWindow window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = FConnection->Intern("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(FConnection->Intern("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(FConnection->X, window, False, NoEventMask, &event);
    XFlush(FConnection->X);
}
