// The control API under /_sim/: its guard, and each endpoint against the C++ state it reaches.
#include <gtest/gtest.h>

#include <sstream>

#include "SimClient.h"
#include "sim/Errors.h"

namespace {

using simtest::Reply;
using unitysim::Fault;
using unitysim::Json;

constexpr const char* kSnapCreate = "/api/types/snap/instances";

class ControlTest : public simtest::LoggedInTest {
 protected:
  // A control request as a tester's script sends it: no array credentials, no REST header.
  Reply control(const std::string& method, const std::string& path, const std::string& body = "",
                std::vector<std::string> headers = {}) {
    if (headers.empty()) headers.push_back("X-Sim-Control-Token: " + sim_.controlToken());
    return client_.send(
        method, "/_sim/api/" + path, body,
        {/*restClientHeader=*/false, /*credentials=*/false, /*csrf=*/false, std::move(headers)});
  }
  Json controlJson(const std::string& method, const std::string& path,
                   const std::string& body = "") {
    const Reply r = control(method, path, body);
    EXPECT_EQ(r.status, 200) << method << " " << path << " " << r.body;
    return r.json();
  }
  // What a control request could change, to prove a refused one changed nothing.
  Json observable() {
    return Json{{"snaps", sim_.model().count("snap")},
                {"faults", sim_.faults().pending()},
                {"journal", sim_.journal().nextIndex()},
                {"slow", sim_.jobs().slowActions().size()},
                {"failNext", sim_.jobs().pendingFailure().has_value()},
                {"sessions", sim_.activeSessions()}};
  }
};

TEST_F(ControlTest, EveryEndpointRefusesWithoutTheTokenAndChangesNothing) {
  sim_.faults().add(Fault::httpStatus(503).on("GET", "/nowhere"));
  sim_.setSlow("snap", "copy", 2);
  ASSERT_EQ(client_.post(kSnapCreate, R"({"storageResource": {"id": "sv_1"}, "name": "s"})").status,
            201);
  const Json before = observable();
  // Method and path pairs; a refused request needs no body, so none is sent.
  const std::string endpoints =
      "GET status  GET types  GET objects  GET objects/snap  GET objects/lun/sv_1  POST reset  "
      "GET seed  PUT seed  GET journal?since=0  DELETE journal  GET faults  POST faults  "
      "DELETE faults  GET jobs  POST jobs/slow  DELETE jobs/slow  POST jobs/fail-next  "
      "DELETE jobs/fail-next  POST clock/advance  POST sessions/expire  GET no-such-endpoint";
  const struct {
    const char* name;
    std::vector<std::string> headers;
  } callers[] = {
      {"NoToken", {"X-Other: 1"}},
      {"WrongToken", {"X-Sim-Control-Token: " + sim_.controlToken() + "x"}},
      {"ArrayCredentials",
       {"Authorization: Basic YWRtaW46UGFzc3dvcmQxMjMh", "EMC-CSRF-TOKEN: " + client_.csrfToken()}},
  };
  for (const auto& caller : callers) {
    std::istringstream in(endpoints);
    for (std::string method, path; in >> method >> path;) {
      SCOPED_TRACE(std::string(caller.name) + " " + method + " " + path);
      const Reply r = control(method, path, "", caller.headers);
      EXPECT_EQ(r.status, 401) << r.body;
      EXPECT_TRUE(r.json().contains("error"));
    }
  }
  EXPECT_EQ(observable(), before);
}

TEST_F(ControlTest, TheTokenDoesNotOpenTheArray) {
  client_.forgetCookies();
  const std::string token = "X-Sim-Control-Token: " + sim_.controlToken();
  const Reply r =
      client_.get("/api/types/lun/instances", {true, /*credentials=*/false, true, {token}});
  EXPECT_EQ(r.errorCode(), unitysim::code::kUnauthorized);
}

TEST_F(ControlTest, ConsolePageIsServedWithoutTokenUnderAStrictPolicy) {
  const Reply r =
      client_.get("/_sim/", {/*restClientHeader=*/false, /*credentials=*/false, true, {}});
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("<title>unity-sim console</title>"), std::string::npos);
  EXPECT_EQ(r.header("Content-Security-Policy").find("default-src 'none'; script-src 'sha256-"),
            0u);
  EXPECT_EQ(sim_.journal().size(), 1u);  // only the login: control traffic is not journaled
}

TEST_F(ControlTest, StateByTypeAndObject) {
  const Json types = controlJson("GET", "types");
  EXPECT_EQ(types["snap"], 7);
  const Json snaps = controlJson("GET", "objects/snap");
  EXPECT_EQ(snaps["count"], 7);
  EXPECT_EQ(snaps["objects"][0]["id"], "38654705846");
  EXPECT_EQ(controlJson("GET", "objects/lun/sv_1")["name"],
            sim_.model().find("lun", "sv_1")->at("name"));
  EXPECT_EQ(control("GET", "objects/lun/sv_99").status, 404);
  EXPECT_EQ(control("DELETE", "objects/lun/sv_1").status, 405);
}

TEST_F(ControlTest, ResetRestoresTheSeedAndClearsWhatTestsSet) {
  ASSERT_EQ(client_.post(kSnapCreate, R"({"storageResource": {"id": "sv_1"}, "name": "s"})").status,
            201);
  controlJson("POST", "faults", R"({"kind": "status", "status": 503})");
  controlJson("POST", "jobs/slow", R"({"type": "snap", "action": "copy", "polls": 2})");
  controlJson("POST", "jobs/fail-next", R"({"errorCode": 5, "message": "no"})");
  const size_t next = sim_.journal().nextIndex();
  EXPECT_EQ(controlJson("POST", "reset")["snap"], 7);
  EXPECT_EQ(sim_.model().count("snap"), 7u);
  EXPECT_EQ(sim_.faults().pending(), 0u);
  EXPECT_TRUE(sim_.jobs().slowActions().empty());
  EXPECT_FALSE(sim_.jobs().pendingFailure());
  EXPECT_EQ(controlJson("GET", "journal")["first"], next);
  EXPECT_EQ(client_.get("/api/types/lun/instances").status, 200);  // the session survives
}

TEST_F(ControlTest, LoadSeedReplacesTheModelOrChangesNothing) {
  EXPECT_EQ(control("PUT", "seed", R"({"lun": [{"id": 7}]})").status, 400);
  EXPECT_EQ(sim_.model().count("snap"), 7u);
  const Json seed = Json::parse(R"({"lun": [{"id": "sv_9", "name": "<b>x</b>"}]})");
  EXPECT_EQ(controlJson("PUT", "seed", seed.dump())["lun"], 1);
  EXPECT_EQ(sim_.model().count("snap"), 0u);
  EXPECT_EQ(controlJson("GET", "seed"), seed);
  ASSERT_EQ(client_.post(kSnapCreate, R"({"storageResource": {"id": "sv_9"}, "name": "s"})").status,
            404);
  controlJson("POST", "reset");
  EXPECT_EQ(sim_.model().dump()["lun"], seed["lun"]);
}

TEST_F(ControlTest, JournalSinceMasksSecretsAndKeepsNumberingOverClear) {
  client_.get("/api/types/lun/instances?fields=name");
  const Json page = controlJson("GET", "journal?since=1");
  ASSERT_EQ(page["entries"].size(), 1u);
  const Json& e = page["entries"][0];
  EXPECT_EQ(e["index"], 1);
  EXPECT_EQ(e["target"], "/api/types/lun/instances?fields=name");
  EXPECT_EQ(e["status"], 200);
  const std::string headers = e["headers"].dump();
  EXPECT_NE(headers.find(R"(["Cookie","mod_sec_emc=***"])"), std::string::npos) << headers;
  EXPECT_EQ(headers.find(client_.csrfToken()), std::string::npos);
  EXPECT_EQ(page["next"], 2);

  client_.post(kSnapCreate, "{\"name\": \"\xff\"}");  // invalid UTF-8 reaches the journal as is
  const Json withPost = controlJson("GET", "journal?since=2");
  EXPECT_NE(withPost["entries"][0]["headers"].dump().find(R"(["EMC-CSRF-TOKEN","***"])"),
            std::string::npos);
  EXPECT_EQ(controlJson("DELETE", "journal")["first"], 3);
  client_.get("/api/types/lun/instances");
  const Json after = controlJson("GET", "journal?since=3");
  EXPECT_EQ(after["first"], 3);
  ASSERT_EQ(after["entries"].size(), 1u);
  EXPECT_EQ(after["entries"][0]["index"], 3);
  EXPECT_EQ(control("GET", "journal?since=-1").status, 400);
  const Json lunReads = controlJson("GET", "journal?method=GET&path=/api/types/lun");
  ASSERT_EQ(lunReads["entries"].size(), 1u);
  EXPECT_EQ(lunReads["entries"][0]["index"], 3);
}

TEST_F(ControlTest, FaultsOfEveryKindRoundTripAndApply) {
  // Each fault is listed back with its defaults filled in: no method or path, count 1.
  const struct {
    const char* name;
    const char* request;
    const char* journaled;  // the fault name in the journal
  } rows[] = {
      {"Error", R"({"kind": "error", "status": 409, "errorCode": 100666337, "text": "Taken."})",
       "status"},
      {"Malformed", R"({"kind": "malformed", "method": "GET", "path": "/api/types/lun"})",
       "malformed"},
      {"Stall", R"({"kind": "stall", "delayMs": 1, "count": 2})", "stall"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Json added = controlJson("POST", "faults", row.request);
    ASSERT_EQ(added["faults"].size(), 1u);
    Json listed = Json::parse(R"({"method": "", "path": "", "count": 1})");
    listed.update(Json::parse(row.request));
    EXPECT_EQ(added["faults"][0], listed);
    client_.get("/api/types/lun/instances");
    EXPECT_EQ(sim_.journal().last().fault, row.journaled);
    controlJson("DELETE", "faults");
    EXPECT_EQ(sim_.faults().pending(), 0u);
    client_.forgetCookies();  // a broken answer may have cost the session
    client_.login();
  }
}

TEST_F(ControlTest, FaultSpecsThatAreRefused) {
  const char* requests[] = {R"({"kind": "explode"})", R"({"kind": "status", "status": 99})",
                            R"({"kind": "error", "errorCode": 4294967296})",
                            R"({"kind": "delay", "delayMs": 10001})", "not json"};
  for (const char* request : requests) {
    SCOPED_TRACE(request);
    const Reply r = control("POST", "faults", request);
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_FALSE(r.json()["error"].get<std::string>().empty());
  }
  EXPECT_EQ(sim_.faults().pending(), 0u);
}

// Each reaches the C++ state that the library's job tests set directly.
TEST_F(ControlTest, SlowAndFailingJobs) {
  EXPECT_EQ(control("POST", "jobs/slow", R"({"type": "snap", "action": "explode"})").status, 400);
  const Json slow = controlJson("POST", "jobs/slow", R"({"type": "snap", "action": "copy"})");
  EXPECT_EQ(slow["slow"], Json::parse(R"([{"type": "snap", "action": "copy", "polls": 1}])"));
  EXPECT_EQ(sim_.jobs().slowActions().at({"snap", "copy"}), 1);
  const Json fail =
      controlJson("POST", "jobs/fail-next", R"({"errorCode": 108008449, "message": "Too small."})");
  EXPECT_EQ(fail["failNext"], Json::parse(R"({"errorCode": 108008449, "message": "Too small.",)"
                                          R"( "httpStatus": 422})"));
  EXPECT_EQ(sim_.jobs().pendingFailure().value().errorCode, 108008449u);
  EXPECT_EQ(controlJson("DELETE", "jobs/fail-next")["failNext"], nullptr);
  EXPECT_EQ(controlJson("DELETE", "jobs/slow")["slow"], Json::array());
}

TEST_F(ControlTest, ClockAndSessions) {
  const auto before = sim_.now();
  EXPECT_EQ(control("POST", "clock/advance", R"({"ms": -1})").status, 400);
  controlJson("POST", "clock/advance", R"({"ms": 7200000})");
  EXPECT_GE(sim_.now() - before, std::chrono::hours(2));
  EXPECT_EQ(client_.post(kSnapCreate, R"({"storageResource": {"id": "sv_1"}, "name": "s"})").status,
            401);  // the session idled past its hour

  ASSERT_EQ(client_.login().status, 200);
  EXPECT_EQ(controlJson("POST", "sessions/expire")["activeSessions"], 0);
  EXPECT_EQ(sim_.activeSessions(), 0u);
  EXPECT_EQ(controlJson("GET", "status")["logins"], 2);
}

}  // namespace
