// Where the window is, from what window managers really send: the placement
// rule fed recorded transcripts and simulated managers, with the toolkit's
// side kept as TForm keeps it (the place asked at once, the place reported
// when the rule reports one).
#include "toolkit/Placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace tk;

namespace {

std::string Show(TPoint p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// The form's place as the toolkit keeps it, and what the backend does with
// the rule's decisions.
struct Form {
    explicit Form(TPoint start, bool box = false) : placement("window", start, box), place(start) {}

    void Ask(TPoint p) {
        if (p == place) return;
        place = p;
        Take(placement.Asked(p));
    }
    void Take(const PlacementDecision& d) {
        if (d.askAgain) askedAgain.push_back(*d.askAgain);
        if (d.report) place = *d.report;
    }

    Placement placement;
    TPoint place;
    std::vector<TPoint> askedAgain;
};

// --- transcripts --------------------------------------------------------------

TPoint ParsePoint(const std::string& text) {
    const auto comma = text.find(',');
    return {std::stoi(text.substr(0, comma)), std::stoi(text.substr(comma + 1))};
}

// Feeds one event of the trace (its decision, after "->", left out).
void Feed(Form& form, const std::string& line) {
    std::istringstream in(line.substr(0, line.find(" ->")));
    std::string event, arg;
    in >> event;
    std::getline(in >> std::ws, arg);
    if (event == "asked" || event == "asked-unchanged")
        form.Ask(ParsePoint(arg));
    else if (event == "manager" || event == "manager-ignored")
        form.Take(form.placement.Notified(ParsePoint(arg), true));
    else if (event == "server" || event == "server-ignored")
        form.Take(form.placement.Notified(ParsePoint(arg), false));
    else if (event == "framed")
        form.placement.Framed();
    else if (event == "root")
        form.Take(form.placement.BackOnRoot(ParsePoint(arg)));
    else if (event == "managed" || event == "unmanaged")
        form.placement.Managed(event == "managed");
    else if (event == "wm")
        form.placement.ManagerStarted(arg);
    else if (event == "no-wm")
        form.placement.ManagerGone();
    else if (event == "mapped")
        form.Take(form.placement.Mapped(ParsePoint(arg)));
    else if (event == "move-ended")
        form.Take(form.placement.SystemMoveEnded(ParsePoint(arg)));
    else
        FAIL() << "unknown event in the transcript: " << line;
}

// One window's events in one run of a recorded session (ULMEK_TRACE_PLACEMENT
// pointed at the file while the session's end-to-end row ran): runs are
// numbered from 1, each beginning with "placement: begin".
std::vector<std::string> RunEvents(const std::string& session, int run, const std::string& window) {
    std::ifstream file(std::string(ULMEK_SOURCE_DIR) + "/tests/toolkit/transcripts/" + session +
                       ".txt");
    std::vector<std::string> events;
    const std::string prefix = "placement " + window + ": ";
    int at = 0;
    for (std::string line; std::getline(file, line);) {
        if (line == "placement: begin") ++at;
        if (at == run && line.rfind(prefix, 0) == 0) events.push_back(line.substr(prefix.size()));
    }
    return events;
}

struct Transcript {
    const char* session;
    // The run, and the case of the end-to-end row it belongs to.
    int run;
    const char* what;
    const char* window;
    // Where the form must end: where the window manager has the window.
    TPoint end;
};
void PrintTo(const Transcript& t, std::ostream* os) {
    *os << t.session << " run " << t.run << " (" << t.what << ", " << t.window << ")";
}

class Transcripts : public ::testing::TestWithParam<Transcript> {};

TEST_P(Transcripts, EndWhereTheWindowManagerHasTheWindow) {
    const Transcript& t = GetParam();
    const std::vector<std::string> events = RunEvents(t.session, t.run, t.window);
    ASSERT_FALSE(events.empty());
    Form form({0, 0}, std::string_view(t.window) == "box");
    for (const std::string& event : events)
        Feed(form, event);
    EXPECT_EQ(Show(form.place), Show(t.end));
}

// Sessions recorded under each window manager of the end-to-end rows on a
// 1280 by 1024 screen (the ruler starting at 373,480), and the suite's own
// openbox on 1024 by 768 (starting at 245,352); the runs are the rows'
// cases in order. The box's place is its client's corner.
// clang-format off
const Transcript kTranscripts[] = {
    // openbox puts the ruler where asked and tells nothing of it; it puts
    // a box's frame where its client asked, and the box asks again.
    {"openbox", 1, "start-position", "window 1", {373, 480}},
    {"openbox", 2, "moved-by-wm", "window 1", {450, 397}},
    {"openbox", 3, "info-box-after-wm-move", "box", {662, 253}},
    {"openbox-xcompmgr", 8, "moved-by-wm", "window 1", {450, 397}},
    {"openbox-picom", 6, "drag", "window 1", {545, 410}},
    {"e2e-x11-desktop", 8, "drag", "window 1", {417, 282}},
    {"e2e-x11-desktop", 10, "info-box-at-top", "window 1", {245, 0}},
    {"e2e-x11-desktop", 10, "info-box-at-top", "box", {384, 20}},
    {"e2e-x11-desktop", 11, "minimise-restore", "window 1", {255, 353}},
    {"e2e-x11-desktop", 14, "wm-move", "window 1", {123, 419}},
    // mutter leaves the ruler on the root and answers every move, one past
    // an edge with the edge.
    {"mutter", 3, "keys-stop-at-top", "window 1", {373, 1}},
    {"mutter", 4, "keys-stop-at-left", "window 1", {1, 480}},
    {"mutter", 5, "top-edge-paced", "window 1", {373, 3}},
    {"mutter", 6, "top-edge-fast", "window 1", {373, 3}},
    {"mutter", 7, "moved-by-wm", "window 1", {450, 397}},
    {"metacity", 11, "keys-stop-at-top", "window 1", {373, 1}},
    {"metacity", 13, "top-edge-paced", "window 1", {373, 3}},
    {"metacity", 14, "top-edge-fast", "window 1", {373, 3}},
    {"marco", 12, "info-box-after-wm-move", "box", {662, 254}},
    {"marco", 13, "top-edge-paced", "window 1", {373, 3}},
    {"marco", 14, "top-edge-fast", "window 1", {373, 3}},
    // kwin answers every move twice, and shows a new window in a frame of
    // 1x1 at 0,0 first (mapped 0,0), then says where it put it.
    {"kwin", 1, "start-position", "window 1", {373, 480}},
    {"kwin", 4, "keys", "window 1", {372, 472}},
    {"kwin", 11, "info-box-after-wm-move", "box", {662, 244}},
    {"kwin", 12, "keys-stop-at-top", "window 1", {373, 1}},
    {"kwin", 13, "keys-stop-at-left", "window 1", {1, 480}},
    // i3 shows the ruler 2 and 18 pixels inside the frame it put where the
    // ruler asked, and honours the place asked again.
    {"i3", 1, "start-where-asked", "window 1", {374, 481}},
    {"i3", 7, "info-box", "box", {512, 452}},
    {"i3", 9, "moved-by-wm", "window 1", {450, 397}},
    {"xfwm4", 4, "keys", "window 1", {372, 472}},
    {"xfwm4", 6, "drag", "window 1", {545, 410}},
    {"xfwm4", 12, "info-box-after-wm-move", "box", {662, 256}},
    // Through Xwayland: GNOME's mutter, which answers as on X11, and kwin_wayland, which answers
    // every move twice as kwin_x11 does.
    {"gnome-wayland", 6, "keys", "window 1", {372, 472}},
    {"gnome-wayland", 10, "moved-by-wm", "window 1", {450, 397}},
    {"gnome-wayland", 12, "keys-stop-at-top", "window 1", {373, 1}},
    {"gnome-wayland", 13, "keys-stop-at-left", "window 1", {1, 480}},
    {"kde-wayland", 6, "keys", "window 1", {372, 472}},
    {"kde-wayland", 10, "moved-by-wm", "window 1", {450, 397}},
    {"kde-wayland", 11, "info-box-after-wm-move", "box", {662, 244}},
    {"kde-wayland", 12, "keys-stop-at-top", "window 1", {373, 1}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(WindowManagers, Transcripts, ::testing::ValuesIn(kTranscripts),
                         [](const auto& info) {
                             std::string name = std::string(info.param.session) + "_" +
                                                std::to_string(info.param.run) + "_" +
                                                info.param.what + "_" + info.param.window;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                                 '_');
                             return name;
                         });

// A manager's first word on a new window, elsewhere than asked: i3's own
// placement, asked again; any other manager's move (a pager's, right after
// the map), which stands.
struct FirstWord {
    const char* manager;
    TPoint first;
    std::optional<TPoint> askedAgain;
    TPoint end;
};
void PrintTo(const FirstWord& row, std::ostream* os) {
    *os << row.manager;
}

class FirstWordElsewhere : public ::testing::TestWithParam<FirstWord> {};

TEST_P(FirstWordElsewhere, IsAPlacementOnlyWhereTheManagerPlacesNewWindows) {
    const FirstWord& row = GetParam();
    Form form({100, 100});
    form.placement.ManagerStarted(row.manager);
    form.Ask({373, 480});
    form.Take(form.placement.Notified({373, 480}, false));
    form.placement.Framed();
    form.placement.Managed(true);
    form.Take(form.placement.Mapped(row.first));
    form.Take(form.placement.Notified(row.first, true));
    if (row.askedAgain) form.Take(form.placement.Notified(*row.askedAgain, true));
    ASSERT_EQ(form.askedAgain.size(), row.askedAgain ? 1u : 0u);
    if (row.askedAgain) {
        EXPECT_EQ(Show(form.askedAgain[0]), Show(*row.askedAgain));
    }
    EXPECT_EQ(Show(form.place), Show(row.end));
}

// clang-format off
const FirstWord kFirstWords[] = {
    {"i3", {375, 498}, TPoint{373, 480}, {373, 480}},
    {"Openbox", {250, 557}, std::nullopt, {250, 557}},
    {"KWin", {250, 557}, std::nullopt, {250, 557}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Managers, FirstWordElsewhere, ::testing::ValuesIn(kFirstWords),
                         [](const auto& info) { return std::string(info.param.manager); });

// Past the farthest place X holds (32767) the window stops; a key asking
// further changes nothing the system would tell of, and the form takes the
// place the window keeps, so the keys past it are not owed on the way back.
TEST(PlacementAtTheEndOfXsRange, AMoveThatChangesNothingIsAnsweredAtOnce) {
    Form form({32757, 100});
    form.Ask({32767, 100});
    form.Take(form.placement.Notified({32767, 100}, false));
    // The toolkit asks for 32777; the backend can only ask for 32767.
    form.place = {32777, 100};
    form.Take(form.placement.Asked({32767, 100}));
    EXPECT_EQ(Show(form.place), "32767,100");
}

// --- simulated window managers -----------------------------------------------

// A 1280 by 1024 screen and the 534 by 64 ruler.
constexpr TRect kScreen{0, 0, 1280, 1024};
constexpr TSize kRuler{534, 64};

TPoint OnScreen(TPoint p) {
    return {std::clamp(p.x, kScreen.left, kScreen.Right() - kRuler.cx),
            std::clamp(p.y, kScreen.top, kScreen.Bottom() - kRuler.cy)};
}

// A window manager that leaves the undecorated ruler on the root and
// answers every move with one synthetic notification, at the place asked
// or, past an edge, at the edge (mutter, metacity, marco).
struct KeepsOnScreen {
    explicit KeepsOnScreen(TPoint start) : form(start), at(start) {
        form.placement.ManagerStarted("Mutter (Muffin)");
        form.placement.Managed(true);
    }
    // A key's move; answered at once when paced, later when fast.
    void Key(int dx, int dy) {
        form.Ask({form.place.x + dx, form.place.y + dy});
        pending.push_back(form.place);
    }
    void AnswerAll() {
        for (TPoint asked : std::exchange(pending, {})) {
            at = OnScreen(asked);
            form.Take(form.placement.Notified(at, true));
        }
    }
    void PacedKeys(int count, int dx, int dy) {
        for (int i = 0; i < count; ++i) {
            Key(dx, dy);
            AnswerAll();
        }
    }
    void FastKeys(int count, int dx, int dy) {
        for (int i = 0; i < count; ++i)
            Key(dx, dy);
        AnswerAll();
    }

    Form form;
    TPoint at;
    std::vector<TPoint> pending;
};

// The symptoms seen on mutter, marco and metacity: each row is a run of
// keys, and where the ruler must then be.
struct EdgeRow {
    const char* name;
    std::function<void(KeepsOnScreen&)> keys;
    TPoint end;
};
void PrintTo(const EdgeRow& row, std::ostream* os) {
    *os << row.name;
}

class PushedIntoTheTopEdge : public ::testing::TestWithParam<EdgeRow> {};

TEST_P(PushedIntoTheTopEdge, TheWayBackMovesAtTheFirstPress) {
    const EdgeRow& row = GetParam();
    KeepsOnScreen wm({373, 480});
    row.keys(wm);
    EXPECT_EQ(Show(wm.form.place), Show(row.end));
    EXPECT_EQ(Show(wm.at), Show(row.end));
}

// clang-format off
const EdgeRow kEdgeRows[] = {
    // Up until the ruler stops at exactly y=0, Up twice more, then Down:
    // the first Down moves it to 1.
    {"ExactlyAtZeroThenDownOnce", [](KeepsOnScreen& wm) {
         wm.PacedKeys(480, 0, -1);
         wm.PacedKeys(2, 0, -1);
         wm.PacedKeys(1, 0, 1);
     }, {373, 1}},
    // From the start place (y=480), 52 fast Shift+Up, then Down three times.
    {"FiftyTwoFastShiftUpThenDownThrice", [](KeepsOnScreen& wm) {
         wm.FastKeys(52, 0, -10);
         wm.PacedKeys(3, 0, 1);
     }, {373, 3}},
    {"FiftyTwoFastShiftUpThenThreeFastDowns", [](KeepsOnScreen& wm) {
         wm.FastKeys(52, 0, -10);
         wm.FastKeys(3, 0, 1);
     }, {373, 3}},
    // The same at a person's pace.
    {"FiftyTwoPacedShiftUpThenDownThrice", [](KeepsOnScreen& wm) {
         wm.PacedKeys(52, 0, -10);
         wm.PacedKeys(3, 0, 1);
     }, {373, 3}},
    // Three Up first, so that no step lands on 0: this always worked.
    {"NotLandingOnZero", [](KeepsOnScreen& wm) {
         wm.PacedKeys(3, 0, -1);
         wm.FastKeys(52, 0, -10);
         wm.PacedKeys(3, 0, 1);
     }, {373, 3}},
    // Shift+Up lands on 0 exactly (480 = 48 steps of 10), then more.
    {"ShiftUpLandingOnZeroThenDown", [](KeepsOnScreen& wm) {
         wm.PacedKeys(48, 0, -10);
         wm.PacedKeys(2, 0, -10);
         wm.PacedKeys(1, 0, 1);
     }, {373, 1}},
    {"PushedIntoTheLeftEdgeThenRight", [](KeepsOnScreen& wm) {
         wm.PacedKeys(373, -1, 0);
         wm.PacedKeys(2, -1, 0);
         wm.PacedKeys(1, 1, 0);
     }, {1, 480}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(KeepsOnScreen, PushedIntoTheTopEdge, ::testing::ValuesIn(kEdgeRows),
                         [](const auto& info) { return std::string(info.param.name); });

// --- simulated window managers, random keys -----------------------------------

// What a simulated window manager does with the ruler's moves.
struct Policy {
    const char* name;
    // Its name for itself, which says its habits to the rule.
    const char* wmName = "Simulated";
    // Keeps the window on the screen (else honours every place asked).
    bool keepsOnScreen = false;
    // Answers every move twice, back to back.
    bool answersTwice = false;
    // Tells nothing of a move that leaves the window where it is.
    bool silentWhenUnchanged = false;
    // Leaves the window on the root instead of framing it.
    bool leavesOnRoot = false;
    // Shows a new window this far from where it asked, and says so first.
    TPoint placesElsewhere{};
    // Moves the window by itself now and then; goes away once, midway.
    bool movesByItself = false;
    bool goesAway = false;
};

// A window manager with its answers in flight: each move changes the
// window's true place at once; the notifications reach the program when
// the test delivers them, in order, interleaved with keys at random.
class SimulatedManager {
  public:
    SimulatedManager(const Policy& policy, unsigned seed)
        : policy_(policy), rng_(seed), form_(kDesigned) {
        // Made at the designed place, moved to the start before the map;
        // the server answers that, nobody manages the window yet.
        form_.placement.ManagerStarted(policy.wmName);
        Request(kStart, false);
        form_.Ask(kStart);
        DeliverAll();
        if (!policy.leavesOnRoot) form_.placement.Framed();
        form_.placement.Managed(true);
        at_ = {kStart.x + policy.placesElsewhere.x, kStart.y + policy.placesElsewhere.y};
        form_.Take(form_.placement.Mapped(at_));
        if (at_ != kStart) Notify(at_, true);
    }

    void Key(TPoint step) {
        const TPoint to{form_.place.x + step.x, form_.place.y + step.y};
        sum_ = {sum_.x + step.x, sum_.y + step.y};
        form_.Ask(to);
        Request(to, running_);
    }
    // Where the keys alone put the window, while nothing but the keys moved
    // it and no manager kept it from going there.
    std::optional<TPoint> WhereTheKeysPutIt() const {
        if (overruled_) return std::nullopt;
        return TPoint{kStart.x + sum_.x, kStart.y + sum_.y};
    }
    // One step of the world: a notification, a move of the manager's own,
    // or the manager going away.
    void Step() {
        std::uniform_int_distribution<int> pick(0, 99);
        const int roll = pick(rng_);
        if (policy_.movesByItself && roll < 3) {
            std::uniform_int_distribution<int> x(0, 1280 - kRuler.cx), y(0, 1024 - kRuler.cy);
            at_ = {x(rng_), y(rng_)};
            overruled_ = true;
            Notify(at_, running_);
        } else if (policy_.goesAway && running_ && roll < 5) {
            GoAway();
        } else {
            DeliverOne();
        }
    }
    void DeliverAll() {
        while (!notifications_.empty())
            DeliverOne();
    }
    bool Idle() const { return notifications_.empty(); }
    TPoint TruePlace() const { return at_; }
    TPoint FormPlace() const { return form_.place; }

  private:
    static constexpr TPoint kDesigned{100, 100};
    static constexpr TPoint kStart{373, 480};

    void Request(TPoint to, bool managerAnswers) {
        const TPoint placed = policy_.keepsOnScreen && managerAnswers ? OnScreen(to) : to;
        overruled_ |= placed != to;
        const bool changed = placed != at_;
        at_ = placed;
        const bool silent = managerAnswers ? policy_.silentWhenUnchanged : true;
        if (!changed && silent) return;
        Notify(at_, managerAnswers);
        if (managerAnswers && policy_.answersTwice) Notify(at_, true);
    }
    void Notify(TPoint place, bool fromManager) { notifications_.push_back({place, fromManager}); }
    void DeliverOne() {
        if (notifications_.empty()) return;
        const auto [place, fromManager] = notifications_.front();
        notifications_.pop_front();
        const PlacementDecision d = form_.placement.Notified(place, fromManager);
        form_.Take(d);
        if (d.askAgain) Request(*d.askAgain, running_);
    }
    // Its answers still on the way go with it; the window is put back on
    // the root where it is, and from now on the server answers.
    void GoAway() {
        running_ = false;
        overruled_ = true;
        notifications_.clear();
        form_.placement.ManagerGone();
        form_.Take(form_.placement.BackOnRoot(at_));
    }

    Policy policy_;
    std::mt19937 rng_;
    Form form_;
    TPoint at_;
    bool running_ = true;
    std::deque<std::pair<TPoint, bool>> notifications_;
    // The steps of every key so far, and whether anything but the keys
    // decided the window's place.
    TPoint sum_;
    bool overruled_ = false;
};

void PrintTo(const Policy& policy, std::ostream* os) {
    *os << policy.name;
}

class RandomKeys : public ::testing::TestWithParam<Policy> {};

TPoint RandomStep(std::mt19937& rng) {
    static constexpr TPoint kSteps[] = {{1, 0},  {-1, 0},  {0, 1},  {0, -1},
                                        {10, 0}, {-10, 0}, {0, 10}, {0, -10}};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kSteps) - 1);
    return kSteps[pick(rng)];
}

// After the answers settle, the form is where the window truly is (where
// the keys put it, every key counted, unless the manager had a say), and
// one more arrow key moves it exactly one step from there.
void ExpectSettledWhereItIs(SimulatedManager& wm, const std::string& run) {
    wm.DeliverAll();
    ASSERT_EQ(Show(wm.FormPlace()), Show(wm.TruePlace())) << run;
    if (const auto keys = wm.WhereTheKeysPutIt()) {
        ASSERT_EQ(Show(wm.TruePlace()), Show(*keys)) << run;
    }
    const TPoint before = wm.TruePlace();
    // Away from the nearer vertical edge, so no manager stops the step.
    const int dy = before.y < 500 ? 1 : -1;
    wm.Key({0, dy});
    wm.DeliverAll();
    EXPECT_EQ(Show(wm.TruePlace()), Show(TPoint{before.x, before.y + dy})) << run;
    EXPECT_EQ(Show(wm.FormPlace()), Show(wm.TruePlace())) << run;
}

TEST_P(RandomKeys, FastBurstsSettleWhereTheWindowIs) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        SimulatedManager wm(GetParam(), seed);
        std::uniform_int_distribution<int> burst(1, 80), lag(0, 3);
        for (int key = burst(rng); key > 0; --key) {
            wm.Key(RandomStep(rng));
            // Answers come late, a few at a time, between the keys.
            for (int n = lag(rng); n > 0; --n)
                wm.Step();
        }
        ExpectSettledWhereItIs(wm, "seed " + std::to_string(seed));
        if (HasFatalFailure()) return;
    }
}

TEST_P(RandomKeys, PacedKeysSettleWhereTheWindowIs) {
    for (unsigned seed = 1; seed <= 50; ++seed) {
        std::mt19937 rng(seed);
        SimulatedManager wm(GetParam(), seed);
        for (int key = 0; key < 60; ++key) {
            wm.Key(RandomStep(rng));
            while (!wm.Idle())
                wm.Step();
            ASSERT_EQ(Show(wm.FormPlace()), Show(wm.TruePlace()))
                << "seed " << seed << ", key " << key;
        }
        ExpectSettledWhereItIs(wm, "seed " + std::to_string(seed));
    }
}

// Pushes into the corners fast, where keeping on the screen matters.
TEST_P(RandomKeys, BurstsIntoTheEdgesSettleWhereTheWindowIs) {
    for (unsigned seed = 1; seed <= 100; ++seed) {
        std::mt19937 rng(seed);
        SimulatedManager wm(GetParam(), seed);
        const TPoint toward = seed % 2 ? TPoint{0, -10} : TPoint{-10, 0};
        std::uniform_int_distribution<int> lag(0, 2);
        for (int key = 0; key < 60; ++key) {
            wm.Key(key % 7 == 6 ? RandomStep(rng) : toward);
            for (int n = lag(rng); n > 0; --n)
                wm.Step();
        }
        ExpectSettledWhereItIs(wm, "seed " + std::to_string(seed));
        if (HasFatalFailure()) return;
    }
}

// clang-format off
const Policy kPolicies[] = {
    {.name = "Honours", .silentWhenUnchanged = true},
    {.name = "KeepsOnScreenAnswersEvery", .keepsOnScreen = true, .leavesOnRoot = true},
    {.name = "AnswersTwice", .wmName = "KWin", .answersTwice = true},
    {.name = "AnswersTwiceKeepsOnScreen", .wmName = "KWin", .keepsOnScreen = true,
     .answersTwice = true},
    {.name = "SilentWhenUnchanged", .silentWhenUnchanged = true},
    {.name = "PlacesElsewhereFirst", .wmName = "i3", .placesElsewhere = {2, 18}},
    {.name = "MovesByItself", .movesByItself = true},
    {.name = "GoesAway", .keepsOnScreen = true, .goesAway = true},
    {.name = "Mixed", .wmName = "KWin", .keepsOnScreen = true, .answersTwice = true,
     .movesByItself = true, .goesAway = true},
    {.name = "MixedOnTheRoot", .keepsOnScreen = true, .leavesOnRoot = true,
     .movesByItself = true, .goesAway = true},
    {.name = "MixedSilent", .wmName = "i3", .silentWhenUnchanged = true,
     .placesElsewhere = {2, 18},
     .movesByItself = true, .goesAway = true},
    // Not among them: keeping the window on the screen and telling nothing
    // of a move so turned into none. Nothing would then say where the
    // window stopped; every manager recorded that keeps windows on the
    // screen answers every move (mutter, metacity, marco, kwin).
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Policies, RandomKeys, ::testing::ValuesIn(kPolicies),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
