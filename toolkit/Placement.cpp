#include "Placement.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace tk {

namespace {

// Where the trace goes: stderr for 1, else the file named (appended to,
// so the runs of a whole session land in one transcript); none unset.
std::FILE* TraceFile() {
    static std::FILE* const file = []() -> std::FILE* {
        const char* value = std::getenv("ULMEK_TRACE_PLACEMENT");
        if (value == nullptr || *value == '\0' || std::string_view(value) == "0") return nullptr;
        std::FILE* opened = std::string_view(value) == "1" ? stderr : std::fopen(value, "a");
        // Each process's run begins on a line of its own.
        if (opened != nullptr) std::fprintf(opened, "placement: begin\n");
        return opened;
    }();
    return file;
}

} // namespace

Placement::Placement(std::string name, TPoint created, bool askAgainAtMap)
    : name_(std::move(name)), known_(created), asked_(created), askAgainAtMap_(askAgainAtMap) {}

// A move to where the window already is, or will be once the moves before
// it are honoured, changes nothing, and the server tells nothing of it (nor,
// now and then, openbox): such a move is waited for by nobody. With nothing
// else in flight it is answered at once with the place the window keeps:
// past the farthest place X can hold, the window stops there, and the keys
// that went further are not owed on the way back.
PlacementDecision Placement::Asked(TPoint place) {
    const bool changes = place != Expected();
    asked_ = place;
    PlacementDecision d;
    if (changes)
        inFlight_.push_back({place, {}});
    else if (inFlight_.empty())
        d = Report(known_);
    Trace(changes ? "asked" : "asked-unchanged", place, d);
    return d;
}

// Answers come in order, each to the oldest move not yet answered. One at
// a place other than asked is that move's, changed by the manager: mutter
// and metacity keep the window on the screen and answer a move past the
// edge with the edge (pushed into the top edge until y=0, two more Ups
// answered with 0 each, and the first Down must move the window to 1:
// taken for kwin's repeat, such an answer once left the move waiting for
// ever and the keys counting from above the screen).
void Placement::TakeAnswer(TPoint place) {
    // kwin 5.27 answers every move twice, the same notification back to
    // back (20 moves, 40 answers; taken as the next move's answer, the
    // repeat put the window back one step for each key in flight, and 47
    // fast Shift+Up from 480 left the ruler at 135; the kwin transcripts).
    // So a move it answered once waits for that answer again; any other
    // place means the repeat will not come.
    while (!inFlight_.empty() && inFlight_.front().answer) {
        const bool repeat = inFlight_.front().answer == place;
        inFlight_.pop_front();
        if (repeat) return;
    }
    if (inFlight_.empty()) return;
    if (answersTwice_)
        inFlight_.front().answer = place;
    else
        inFlight_.pop_front();
}

bool Placement::Settled() const {
    return inFlight_.empty() || (inFlight_.size() == 1 && inFlight_.front().answer);
}

PlacementDecision Placement::Report(TPoint place) {
    known_ = place;
    return {place, {}};
}

// Only the channel that answers the moves is heeded: the server's own
// notifications while nobody manages the window; once a window manager
// does, its synthetic ones in root coordinates, which it sends for every
// move it handles (in a frame the server's are relative to the frame; on
// the root, where mutter leaves an undecorated window, they come only when
// the window really moves).
PlacementDecision Placement::Notified(TPoint place, bool fromManager) {
    if (fromManager != ManagerAnswers()) {
        Trace(fromManager ? "manager-ignored" : "server-ignored", place);
        return {};
    }
    PlacementDecision d;
    known_ = place;
    if (fromManager && std::exchange(placementPending_, false) && IsOwnPlacement(place)) {
        // Moves asked meanwhile are answered after it and put the window
        // where asked; with none, the place is asked once more.
        if (inFlight_.empty()) {
            inFlight_.push_back({asked_, {}});
            d.askAgain = asked_;
        }
    } else {
        TakeAnswer(place);
        if (Settled()) d.report = place;
    }
    Trace(fromManager ? "manager" : "server", place, d);
    return d;
}

// i3 puts a new floating window 2 and 18 pixels off the place asked, frame
// and all, and honours a move asked after that: its first word since it
// framed the window, naming another place than any asked, is its own
// placement, not an answer, and the place is asked again (the i3
// transcripts). Any other manager's first word elsewhere is a move of its
// own and stands: the harness moves the ruler under openbox as a pager
// does, and asking again undid that move (2 of 20 runs of moved-by-wm
// under xcompmgr, when the server's place at the map, read after the move,
// decided it; kwin's pager move under kwin_wayland was undone so in 2 of 6).
bool Placement::IsOwnPlacement(TPoint place) const {
    return place != asked_ && std::none_of(inFlight_.begin(), inFlight_.end(),
                                           [&](const Move& m) { return m.place == place; });
}

void Placement::Framed() {
    inFrame_ = true;
    if (std::exchange(firstFrame_, false) && placesNewWindows_) placementPending_ = true;
    Trace("framed");
}

PlacementDecision Placement::BackOnRoot(TPoint place) {
    inFrame_ = false;
    // The manager that put it back is gone and answers nothing more.
    inFlight_.clear();
    placementPending_ = false;
    const PlacementDecision d = Report(place);
    Trace("root", place, d);
    return d;
}

void Placement::Managed(bool managed) {
    managed_ = managed;
    Trace(managed ? "managed" : "unmanaged");
}

void Placement::ManagerStarted(std::string_view name) {
    managerRunning_ = true;
    answersTwice_ = name == "KWin";
    placesNewWindows_ = name == "i3";
    Trace("wm " + std::string(name));
}

void Placement::ManagerGone() {
    managerRunning_ = false;
    answersTwice_ = placesNewWindows_ = false;
    inFlight_.clear();
    Trace("no-wm");
}

// A box, which nothing but its manager moves while it shows, is asked again
// at once when the server has it elsewhere than asked at its map: i3 now
// and then puts a new box's frame, not its client, where the client was
// asked to be.
PlacementDecision Placement::Mapped(std::optional<TPoint> serverPlace) {
    PlacementDecision d;
    if (askAgainAtMap_ && serverPlace && *serverPlace != asked_) d.askAgain = asked_;
    Trace("mapped", serverPlace, d);
    return d;
}

// Some window managers tell nothing of the end of their move until later;
// the server knows where the window is.
PlacementDecision Placement::SystemMoveEnded(std::optional<TPoint> serverPlace) {
    PlacementDecision d;
    placementPending_ = false;
    if (serverPlace && *serverPlace != known_ && Settled()) d = Report(*serverPlace);
    Trace("move-ended", serverPlace, d);
    return d;
}

void Placement::Trace(std::string_view event, std::optional<TPoint> place,
                      const PlacementDecision& d) const {
    std::FILE* file = TraceFile();
    if (file == nullptr) return;
    std::fprintf(file, "placement %s: %.*s", name_.c_str(), static_cast<int>(event.size()),
                 event.data());
    if (place) std::fprintf(file, " %d,%d", place->x, place->y);
    if (d.report) std::fprintf(file, " -> report %d,%d", d.report->x, d.report->y);
    if (d.askAgain) std::fprintf(file, " -> ask %d,%d", d.askAgain->x, d.askAgain->y);
    std::fputc('\n', file);
    std::fflush(file);
}

} // namespace tk
