#pragma once
// An X server of a test's own (Xvfb on a display it chooses, so that tests never meet), with
// or without a window manager, and what a test needs to see of the windows on it. Every
// process started here dies with the test, even when the test is killed. Xlib stays inside
// XServer.cpp: its macros clash with Qt's names.
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <memory>

using TXWindow = unsigned long;

class TXServer {
public:
    TXServer();
    ~TXServer();
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    // Each returns an empty text when done, else what went wrong.
    QString Start(int timeoutMs);
    QString StartWindowManager(int timeoutMs);

    // This process's environment, pointed at this server for a Qt program, with private
    // configuration, cache and runtime folders: the user's own are never read or written.
    QProcessEnvironment ClientEnvironment() const;
    QString ConfigFolder() const;
    // Runs a program on this display and waits for it; an empty text when it succeeded.
    QString Run(const QString& program, const QStringList& arguments, int timeoutMs) const;

    // The viewable top-level window of process pid; 0 while there is none.
    TXWindow WindowOf(qint64 pid) const;
    // The window's client area on the screen, and its frame: the window manager's window
    // around it, or the window itself when nothing frames it.
    QRect ClientRect(TXWindow window) const;
    QRect FrameRect(TXWindow window) const;
    // Asks the window to close, as a window manager does for its close button.
    void RequestClose(TXWindow window) const;

private:
    struct TConnection;

    QTemporaryDir FHome;  // the private folders
    QString FName;        // ":N"
    QProcess FServer;
    QProcess FWindowManager;
    std::unique_ptr<TConnection> FConnection;
};

// Starts program with a process modifier that ends it with the test.
void StartChild(QProcess& process, const QString& program, const QStringList& arguments);
