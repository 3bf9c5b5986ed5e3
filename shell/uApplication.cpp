/*
 * Turns a C++ exception that escapes an event handler into one call of OnException, then reports
 * the event as unhandled so that the event loop carries on.
 */
#include "uApplication.h"

#include <cxxabi.h>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "uRawArguments.h"

namespace {
QString className(const std::type_info& t)
{
    int status = 0;
    char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    const QString out = QString::fromLatin1(status == 0 && name ? name : t.name());
    // __cxa_demangle hands over a malloc'ed buffer, so it is freed once out holds a copy; free
    // accepts the null of a failed call.
    std::free(name);
    return out;
}
}

TVistrelApplication::TVistrelApplication(int& argc, char** argv)
    : QApplication(argc, argv), m_rawArguments(ArgumentsFromArgv(argc, argv))
{
}

bool TVistrelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (OnException)
            OnException(QString::fromLocal8Bit(e.what()), className(typeid(e)));
    } catch (...) {
        if (OnException)
            OnException(QStringLiteral("Unknown error"), QStringLiteral("unknown"));
    }
    return false;
}
