// Messages by method name, and multicast events.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {
namespace {

using Lines = std::vector<std::string>;

// Shared call record. Receivers, Echo and the Ask callback append to it, so comparing it whole
// checks the order of calls across components as well as which ones ran. Tests clear it before
// each new expectation.
Lines g_calls;

class Receiver : public Component {
  VESKO_COMPONENT(Receiver, Component)
 public:
  std::string label;
  void Ping() { Note("Ping"); }
  void SetInt(int v) { Note("SetInt=" + std::to_string(v)); }
  void SetFloat(float v) {
    std::ostringstream text;
    text << v;
    Note("SetFloat=" + text.str());
  }
  void SetFlag(bool v) { Note(std::string("SetFlag=") + (v ? "true" : "false")); }
  void SetText(const std::string& v) { Note("SetText=" + v); }
  void SetTarget(Ref<GameObject> v) { Note("SetTarget=" + (v ? v->name : std::string("none"))); }
  // Calls back before returning, so the callback's line lands right after this receiver's own.
  // Only the label "r1" answers yes, which tells the replies of r1 and r2 apart.
  void Ask(const YesNo& answer) {
    Note("Ask");
    answer(label == "r1");
  }
  // Records before throwing, so the list shows that the receiver was entered even though the call
  // failed.
  void Fail() {
    Note("Fail");
    throw std::runtime_error("receiver broke");
  }
  // Destroys the component from inside its own handler, while the Send that called it is still
  // going through the receivers.
  void Leave() {
    Note("Leave");
    Destroy(this);
  }

 private:
  void Note(const std::string& what) { g_calls.push_back(label + ":" + what); }
};

// Another type answering one of the same names.
class Echo : public Component {
  // Has a Ping of its own but none of Receiver's other methods, so it must show up for "Ping" and
  // stay out of the rest.
  VESKO_COMPONENT(Echo, Component)
 public:
  void Ping() { g_calls.push_back("echo:Ping"); }
};

// Registers nothing.
class Bystander : public Component {
  VESKO_COMPONENT(Bystander, Component)
};

VESKO_REGISTER(Receiver, "CoreTestReceiver", [](auto& t) {
  t.Method("Ping", &Receiver::Ping)
      .Method("SetInt", &Receiver::SetInt)
      .Method("SetFloat", &Receiver::SetFloat)
      .Method("SetFlag", &Receiver::SetFlag)
      .Method("SetText", &Receiver::SetText)
      .Method("SetTarget", &Receiver::SetTarget)
      .Method("Ask", &Receiver::Ask)
      .Method("Fail", &Receiver::Fail)
      .Method("Leave", &Receiver::Leave);
})
VESKO_REGISTER(Echo, "CoreTestEcho", [](auto& t) { t.Method("Ping", &Echo::Ping); })
VESKO_REGISTER(Bystander, "CoreTestBystander", [](auto&) {})

class MessageTest : public ::testing::Test {
 protected:
  // Components are added in the order the expectations rely on: r1, Bystander, the disabled "off",
  // Echo, r2. The child and the other object carry receivers too, so a message that spreads past
  // the target would appear in g_calls.
  void SetUp() override {
    World::Get().Reset();
    g_calls.clear();
    target = GameObject::Create("Target");
    r1 = Receive(target, "r1");
    target->Add<Bystander>();
    Receive(target, "off")->SetEnabled(false);
    target->Add<Echo>();
    r2 = Receive(target, "r2");
    GameObject* child = GameObject::Create("Child");
    child->transform()->SetParent(target->transform());
    Receive(child, "child");
    other = GameObject::Create("Other");
    Receive(other, "other");
  }
  void TearDown() override {
    World::Get().Reset();
    g_calls.clear();
  }
  static Receiver* Receive(GameObject* go, const std::string& label) {
    auto* r = go->Add<Receiver>();
    r->label = label;
    return r;
  }

  GameObject* target = nullptr;
  GameObject* other = nullptr;
  Receiver* r1 = nullptr;
  Receiver* r2 = nullptr;
};

TEST_F(MessageTest, EveryEnabledReceiverOfThatObjectGetsTheArgument) {
  struct Case {
    const char* method;
    MessageArg arg;
    Lines expected;
  };
  // Declared as YesNo so the argument is a callback. Its lines mix with the receivers' own:
  // r1:Ask, answer=yes, r2:Ask, answer=no.
  const YesNo answer = [](bool yes) { g_calls.push_back(yes ? "answer=yes" : "answer=no"); };
  // The int 3 sent to SetFloat is a deliberate entry: int widens to float, and the stream prints
  // it as "3". The other kinds match their parameters exactly, apart from the final Ping.
  const Case cases[] = {
      {"Ping", {}, {"r1:Ping", "echo:Ping", "r2:Ping"}},
      {"SetInt", 7, {"r1:SetInt=7", "r2:SetInt=7"}},
      {"SetFloat", 2.5f, {"r1:SetFloat=2.5", "r2:SetFloat=2.5"}},
      {"SetFloat", 3, {"r1:SetFloat=3", "r2:SetFloat=3"}},
      {"SetFlag", true, {"r1:SetFlag=true", "r2:SetFlag=true"}},
      {"SetText", std::string("hi"), {"r1:SetText=hi", "r2:SetText=hi"}},
      {"SetTarget", Ref<GameObject>(other), {"r1:SetTarget=Other", "r2:SetTarget=Other"}},
      {"Ask", answer, {"r1:Ask", "answer=yes", "r2:Ask", "answer=no"}},
      {"Ping", 5, {"r1:Ping", "echo:Ping", "r2:Ping"}},  // a method without a parameter ignores the argument
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.method << " with " << ArgKindName(c.arg));
    LogCapture log;
    g_calls.clear();
    // Send returns true because at least one receiver was called. The empty log below shows that
    // passing over Bystander and the disabled receiver is no error.
    EXPECT_TRUE(target->Send(c.method, c.arg));
    EXPECT_EQ(g_calls, c.expected);
    EXPECT_TRUE(log.Lines().empty());
  }
  g_calls.clear();
  // Sending through a component reaches the whole object, so r2 is called as well as r1. A string
  // literal counts as text.
  EXPECT_TRUE(r1->Send("SetText", "from a component"));
  EXPECT_EQ(g_calls, (Lines{"r1:SetText=from a component", "r2:SetText=from a component"}));
}

TEST_F(MessageTest, AWrongArgumentKindIsLoggedAndNotCalled) {
  struct Case {
    const char* method;
    MessageArg arg;
    const char* complaint;
  };
  // Apart from int to float, kinds do not convert: 2.5f is not cut to an int, true is not 1, and 1
  // is not true. An empty argument is refused where an object is needed.
  const Case cases[] = {
      {"SetInt", std::string("seven"), "takes int, not text"},
      {"SetInt", 2.5f, "takes int, not float"},
      {"SetFloat", true, "takes float, not bool"},
      {"SetFlag", 1, "takes bool, not int"},
      {"SetText", 5, "takes text, not int"},
      {"SetTarget", {}, "takes object, not nothing"},
      {"Ask", true, "takes callback, not bool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.method << " with " << ArgKindName(c.arg));
    LogCapture log;
    g_calls.clear();
    // The message finds receivers by name, yet returns false because none of them could be called.
    EXPECT_FALSE(target->Send(c.method, c.arg));
    EXPECT_FALSE(InvokeMethod(r1, c.method, c.arg));
    EXPECT_EQ(g_calls, Lines{});
    const std::string line = std::string("method ") + c.method + " of CoreTestReceiver on 'Target' " + c.complaint;
    EXPECT_EQ(log.Count(LogLevel::Error, line), 3);  // r1 and r2, then r1 again
    // The total equals the matching count, so the disabled receiver, Echo and Bystander add no
    // lines of their own.
    EXPECT_EQ(log.Lines().size(), 3u);
  }
}

TEST_F(MessageTest, NothingReceivesWhenNoEnabledReceiverIsThere) {
  LogCapture log;
  EXPECT_FALSE(target->Send("Nobody"));
  EXPECT_FALSE(InvokeMethod(r1, "Nobody", {}));
  // A null component is accepted and gives false, without a log line.
  EXPECT_FALSE(InvokeMethod(nullptr, "Ping", {}));
  // With r1 and r2 off, the third receiver on the target is the one disabled in SetUp, so nobody
  // is left to take SetInt.
  r1->SetEnabled(false);
  r2->SetEnabled(false);
  EXPECT_FALSE(target->Send("SetInt", 1));
  // r1 is enabled again so that the false results below come from the inactive object and not from
  // a disabled component. The child is silenced along with its parent.
  r1->SetEnabled(true);
  target->Activate(false);
  EXPECT_FALSE(target->Send("Ping"));
  EXPECT_FALSE(target->transform()->GetChild(0)->gameObject()->Send("Ping"));
  EXPECT_EQ(g_calls, Lines{});
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(InvokeMethod(r1, "SetInt", 4));  // direct calls do not ask about activity
  EXPECT_EQ(g_calls, Lines{"r1:SetInt=4"});
}

TEST_F(MessageTest, AReceiverThatThrowsOrLeavesDoesNotStopTheOthers) {
  LogCapture log;
  // A throwing receiver still counts as reached, so the result is true. Each exception is caught
  // and logged separately, hence two errors.
  EXPECT_TRUE(target->Send("Fail"));
  EXPECT_EQ(g_calls, (Lines{"r1:Fail", "r2:Fail"}));
  EXPECT_EQ(log.Count(LogLevel::Error, "Fail of CoreTestReceiver on 'Target': receiver broke"), 2);

  g_calls.clear();
  // The references watch the components' lifetime. r3 stands behind the two that leave before it,
  // so it would be skipped if their removal shifted the list being walked.
  Ref<Receiver> first(r1), second(r2), third(Receive(target, "r3"));
  EXPECT_TRUE(target->Send("Leave"));
  EXPECT_EQ(g_calls, (Lines{"r1:Leave", "r2:Leave", "r3:Leave"}));
  // All three references are already empty when Send returns, with no frame run in between.
  EXPECT_FALSE(first || second || third);
  g_calls.clear();
  EXPECT_TRUE(target->Send("Ping"));
  // Echo is the one enabled component left that answers Ping; the "off" receiver still exists but
  // stays silent.
  EXPECT_EQ(g_calls, Lines{"echo:Ping"});
}

// ---- events ----

TEST(EventTest, HandlersAreAddedAndRemovedByToken) {
  Event<int> e;
  EXPECT_FALSE(e.HasHandlers());
  Lines calls;
  EventToken a = e.Add([&calls](int v) { calls.push_back("a" + std::to_string(v)); });
  EventToken b = e.Add([&calls](int v) { calls.push_back("b" + std::to_string(v)); });
  EventToken c = e.Add([&calls](int v) { calls.push_back("c" + std::to_string(v)); });
  // Zero is never a valid token, so it can stand for "no handler", and Remove(0) below returns
  // false.
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_TRUE(e.HasHandlers());
  EXPECT_EQ(e.Count(), 3u);
  e.Raise(1);
  EXPECT_TRUE(e.Remove(b));
  // Removing a token a second time reports false and leaves the other handlers alone.
  EXPECT_FALSE(e.Remove(b));
  EXPECT_FALSE(e.Remove(0));
  e.Raise(2);
  EXPECT_EQ(calls, (Lines{"a1", "b1", "c1", "a2", "c2"}));
  EXPECT_TRUE(e.Remove(a));
  EXPECT_TRUE(e.Remove(c));
  EXPECT_FALSE(e.HasHandlers());
  EventToken d = e.Add([](int) {});
  // Tokens are not reused after removal, so an old token kept by a caller cannot remove a later
  // handler.
  EXPECT_NE(d, a);
  EXPECT_NE(d, c);
  e.Clear();
  EXPECT_FALSE(e.HasHandlers());
  e.Raise(3);  // no handlers: nothing happens
  EXPECT_EQ(calls.size(), 5u);
}

TEST(EventTest, RaisingCallsTheHandlersThereWhenItBegan) {
  Event<const std::string&, int> e;
  Lines calls;
  EventToken once = 0;
  bool added = false;
  e.Add([&](const std::string& s, int n) { calls.push_back("first:" + s + std::to_string(n)); });
  // The handler captures the token by reference, since its value is known only once Add returns.
  // By the time Raise runs, it holds the token needed to remove itself.
  once = e.Add([&](const std::string& s, int n) {
    calls.push_back("once:" + s + std::to_string(n));
    e.Remove(once);
  });
  e.Add([&](const std::string& s, int n) {
    calls.push_back("adder:" + s + std::to_string(n));
    // exchange returns the old value, so the first call sees false and adds a handler, and later
    // calls see true and add none.
    if (!std::exchange(added, true))
      e.Add([&](const std::string& s2, int n2) { calls.push_back("added:" + s2 + std::to_string(n2)); });
  });
  e.Add([&](const std::string& s, int n) { calls.push_back("last:" + s + std::to_string(n)); });

  e.Raise("x", 1);
  // The handler added during this call has to wait for the next one, and removing "once" midway
  // does not make "adder" or "last" miss their turn.
  EXPECT_EQ(calls, (Lines{"first:x1", "once:x1", "adder:x1", "last:x1"}));
  calls.clear();
  e.Raise("y", 2);
  EXPECT_EQ(calls, (Lines{"first:y2", "adder:y2", "last:y2", "added:y2"}));
  // Four handlers began, one left and one joined, so the count is four again.
  EXPECT_EQ(e.Count(), 4u);
}

}  // namespace
}  // namespace engine
