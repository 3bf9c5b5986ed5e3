#pragma once
// Downloads go through Qt Network, which brings TLS, Kerberos, proxy and compression libraries
// with it; it lives in the module libvistrel_network, loaded on the first download.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

struct TDownloadResult {
    bool Ok = false;
    QByteArray Body;
    QString Message;  // why it failed
};

struct TNetworkModuleApi {
    int Size = sizeof(TNetworkModuleApi);
    // Starts one download of an http(s) address into memory: only status 200 counts, redirects
    // never go from https to http, the body is capped at maxBytes, the whole transfer at
    // timeoutMs. done runs once on parent's thread, unless the returned object (a child of
    // parent) is deleted first, which abandons the download.
    QObject* (*StartDownload)(const QString& address, int timeoutMs, qint64 maxBytes, QObject* parent,
                              std::function<void(const TDownloadResult&)> done);
};

// The module's table, loaded on the first call; null when it cannot be loaded.
const TNetworkModuleApi* NetworkModule();
QString NetworkModuleMissingText();
