#pragma once
// The private database server of the tests (started by the CTest fixture
// `pg`, which puts its connection string in VRL_TEST_PG).
//
// A test program run with VRL_TEST_SERVER_SITE (a connection string) keeps
// every record file it makes on that server: the record layer's tests run once on files and
// once on the server from the same list.

#include <string>

namespace testing_support {

// The server's connection string; "" when no server was started.
std::string test_server();
// A connection string for a site of its own: a new schema on the server,
// so tests never see each other's tables. "" when no server was started.
std::string fresh_server_site();
// Whether this run keeps its record files on the server.
bool on_server();

// Runs SQL on the site's server (svc::site_server()) and gives the first
// value of its first row ("" for none). "%T" stands for the table of the
// record file `path`.
std::string server_value(const std::string& sql, const std::string& path = {});
// Ends every server connection of this process but the one asking: what a
// lost network does to a station.
void cut_server_connections();

}  // namespace testing_support
