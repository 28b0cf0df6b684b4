#pragma once

// Points an outside service of the table of base URLs (src/components/serviceurls.h) at a
// test server for the life of this object; the built-in URL comes back afterwards.

#include "components/serviceurls.h"

class ScopedServiceUrl
{
public:
    ScopedServiceUrl(Service service, const QString &baseUrl)
        : service_(service)
    {
        setServiceBaseUrl(service_, baseUrl);
    }
    ~ScopedServiceUrl() { setServiceBaseUrl(service_, QString()); }
    ScopedServiceUrl(const ScopedServiceUrl &) = delete;
    ScopedServiceUrl &operator=(const ScopedServiceUrl &) = delete;

private:
    Service service_;
};
