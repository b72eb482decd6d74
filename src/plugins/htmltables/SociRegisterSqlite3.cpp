/*
 * Keeps one registry object alive while registrars exist, counted in static members. Creating that
 * object registers the sqlite3 backend, so a registrar must exist before a session is opened by
 * name.
 */
#include "plugins/htmltables/SociRegisterSqlite3.h"

#include <soci/backend-loader.h>
#include <soci/sqlite3/soci-sqlite3.h>

namespace soci {

int SociSqlite3Registry::smCount = 0;
SociSqlite3Registry* SociSqlite3Registry::smRegistry = nullptr;

SociSqlite3Registry::SociSqlite3Registry()
{
    dynamic_backends::register_backend("sqlite3", *factory_sqlite3());
}

SociRegisterSqlite3::SociRegisterSqlite3()
{
    if (SociSqlite3Registry::smCount++ == 0)
        SociSqlite3Registry::smRegistry = new SociSqlite3Registry();
}

// Delegates so that a copy is counted too; its destructor lowers the count.
SociRegisterSqlite3::SociRegisterSqlite3(const SociRegisterSqlite3&) : SociRegisterSqlite3() {}

SociRegisterSqlite3::~SociRegisterSqlite3()
{
    if (--SociSqlite3Registry::smCount == 0) {
        delete SociSqlite3Registry::smRegistry;
        SociSqlite3Registry::smRegistry = nullptr;
    }
}

} // namespace soci
