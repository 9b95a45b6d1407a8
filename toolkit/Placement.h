// Where a window is, from what the window system tells about it: the one
// place that knows how window managers answer moves. Pure: a backend feeds
// it what it hears (in the system's own coordinates) and acts on what it
// decides; unit tests feed it recorded transcripts.
#pragma once

#include "Types.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace tk {

struct PlacementDecision {
    // The place to report as the window's: every move asked has been
    // answered, or the system put the window there by itself.
    std::optional<TPoint> report;
    // The system put the window elsewhere than asked on its own, and is to
    // be asked for this place once more.
    std::optional<TPoint> askAgain;
};

class Placement {
  public:
    // name labels the trace: ULMEK_TRACE_PLACEMENT=1 writes every event and
    // decision to stderr, one line each; =<file> appends them to the file. A box, which nothing but
    // its manager moves while it shows, takes the server's place at its map as the manager's word
    // on where it put it (askAgainAtMap).
    Placement(std::string name, TPoint created, bool askAgainAtMap = false);

    // --- what the backend hears -------------------------------------------
    // A move asked of the system (the toolkit's, or our own drag's).
    PlacementDecision Asked(TPoint place);
    // A notification of the window's place: the server's own, or one a
    // window manager sent (synthetic).
    PlacementDecision Notified(TPoint place, bool fromManager);
    // A window manager took the window into its frame.
    void Framed();
    // The window is back on the root (its manager is gone), at place.
    PlacementDecision BackOnRoot(TPoint place);
    // A window manager took the window on (WM_STATE) or let it go.
    void Managed(bool managed);
    // A window manager runs, by the name it gives itself (_NET_WM_NAME).
    void ManagerStarted(std::string_view name);
    // The window manager went away: what it was asked it answers no more.
    void ManagerGone();
    // The window was mapped; serverPlace is where the server has it now.
    PlacementDecision Mapped(std::optional<TPoint> serverPlace);
    // The window manager's move that we started is over (the user acts
    // again); serverPlace is where the server has the window.
    PlacementDecision SystemMoveEnded(std::optional<TPoint> serverPlace);

    // --- what it knows ------------------------------------------------------
    // Where the window is, or will be once the moves asked are honoured.
    TPoint Expected() const {
        return inFlight_.empty() ? known_
                                 : inFlight_.back().answer.value_or(inFlight_.back().place);
    }
    // Whether the window manager, not the server, answers the moves.
    bool ManagerAnswers() const { return inFrame_ || (managed_ && managerRunning_); }

  private:
    struct Move {
        TPoint place;
        // The first answer, while the manager's repeat of it is due.
        std::optional<TPoint> answer;
    };
    void TakeAnswer(TPoint place);
    bool Settled() const;
    bool IsOwnPlacement(TPoint place) const;
    PlacementDecision Report(TPoint place);
    void Trace(std::string_view event, std::optional<TPoint> place = {},
               const PlacementDecision& d = {}) const;

    std::string name_;
    // Where the window was last told to be.
    TPoint known_;
    // The last place asked for.
    TPoint asked_;
    // The moves asked that are not yet answered, oldest first.
    std::deque<Move> inFlight_;
    bool inFrame_ = false;
    bool managed_ = false;
    bool managerRunning_ = false;
    // kwin answers every move twice; i3 places a new window itself (see
    // TakeAnswer and IsOwnPlacement).
    bool answersTwice_ = false;
    bool placesNewWindows_ = false;
    // From the first frame until the manager's first word on the place.
    bool firstFrame_ = true;
    bool placementPending_ = false;
    bool askAgainAtMap_ = false;
};

} // namespace tk
