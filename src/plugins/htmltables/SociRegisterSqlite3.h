#ifndef HTMLTABLES_SOCIREGISTERSQLITE3_H
#define HTMLTABLES_SOCIREGISTERSQLITE3_H

#include <string>

namespace soci {

// Registers the linked-in sqlite3 backend with SOCI's backend registry, so a
// session can be opened by the name "sqlite3" without loading a library.
class SociSqlite3Registry {
public:
    SociSqlite3Registry();

    static int smCount;                     // live registrars
    static SociSqlite3Registry* smRegistry; // made by the first registrar
};

// Counted registrar: the first one registers the backend, the last one frees
// the registry object (the backend stays registered).
class SociRegisterSqlite3 {
public:
    SociRegisterSqlite3();
    SociRegisterSqlite3(const SociRegisterSqlite3&);
    SociRegisterSqlite3& operator=(const SociRegisterSqlite3&) = default;
    ~SociRegisterSqlite3();

    std::string getName() const { return "sqlite3"; }
};

} // namespace soci

#endif
