#pragma once

#include <QString>

// The proxy values as the settings dialog holds them at the moment of a download.
struct ProxySettings
{
    bool enabled = false;
    QString server;
    QString port = QStringLiteral("0"); // text holding a whole number
    QString user;                       // when not empty, the proxy gets Basic authentication
    QString password;
};
