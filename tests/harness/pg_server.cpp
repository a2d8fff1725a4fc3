#include "tests/harness/pg_server.h"

#include <libpq-fe.h>

#include <unistd.h>

#include <atomic>
#include <random>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "services/recfile/recfile.h"

namespace testing_support {

std::string test_server() {
  const char* c = std::getenv("VRL_TEST_PG");
  if (!c || !*c) c = std::getenv("VRL_TEST_SERVER_SITE");
  return c ? c : "";
}

std::string fresh_server_site() {
  static std::atomic<int> n{0};
  const std::string base = test_server();
  if (base.empty()) return {};
  // The server outlives a run and process ids come round again: a random
  // part keeps an earlier run's schema of the same pid from being reused.
  static const unsigned salt = std::random_device{}();
  return base + " options='-c search_path=t" + std::to_string(::getpid()) + "_" + std::to_string(salt) + "_" +
         std::to_string(n++) + "'";
}

bool on_server() {
  const char* b = std::getenv("VRL_TEST_SERVER_SITE");
  return b && *b;
}

namespace {
// Chosen before the first test opens a file.
const bool chosen = [] {
  if (on_server()) svc::set_site_server(fresh_server_site());
  return true;
}();
}  // namespace

namespace {

std::string one_value(PGconn* c, const std::string& sql, std::vector<std::string> params = {}) {
  std::vector<const char*> v;
  for (const auto& p : params) v.push_back(p.c_str());
  PGresult* r = PQexecParams(c, sql.c_str(), static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
  std::string out;
  if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && PQnfields(r) > 0) out = PQgetvalue(r, 0, 0);
  else if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
    ADD_FAILURE() << sql << ": " << PQresultErrorMessage(r);
  PQclear(r);
  return out;
}

}  // namespace

std::string server_value(const std::string& sql, const std::string& path) {
  PGconn* c = PQconnectdb(svc::site_server().c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    ADD_FAILURE() << PQerrorMessage(c);
    PQfinish(c);
    return {};
  }
  std::string q = sql;
  if (auto at = q.find("%T"); at != std::string::npos) {
    // The catalog names a file by its directory's name and its own.
    auto slash = path.rfind('/');
    auto dir = path.rfind('/', slash - 1);
    std::string key = path.substr(dir + 1);
    std::string tbl = one_value(c, "SELECT quote_ident(tbl) FROM vrl_catalog WHERE path = $1", {key});
    q.replace(at, 2, tbl);
  }
  std::string out = one_value(c, q);
  PQfinish(c);
  return out;
}

void cut_server_connections() {
  (void)server_value(
      "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name LIKE '% pid " +
      std::to_string(::getpid()) + "' AND pid <> pg_backend_pid()");
}

// Referenced by TempDir, so this file is always linked with it.
bool server_backend_chosen() { return chosen; }

}  // namespace testing_support
