// Keys typed blind. While the program works without reading input (a CP290 transfer
// behind a wait box) the user cannot see what the next screen will be: an Enter typed
// then would answer whatever question comes up next, unseen. Such keys are dropped, not
// held: a guess at a screen not yet shown is no answer to it. Keys typed before the
// work began were typed at a screen the user saw and stay queued, and so do keys typed
// once the screen after the work is on the terminal.
//
// The consoles do the dropping: each present while such a stretch lasts drops what
// arrived before it (typed at the screen being replaced) and, once the work is over,
// ends the stretch (the user now sees the screen after it); the first input read of a
// stretch still going drops what has arrived and ends it.
#ifndef VANTOREL_PLATFORM_TYPEAHEAD_H
#define VANTOREL_PLATFORM_TYPEAHEAD_H

namespace platform {

// Work without input reading starts now: queues what was typed so far and starts a
// stretch of blind input. working, when given, tells whether the work is still going
// on (its wait box still open); without it only an input read ends the stretch.
void blindbegin(bool (*working)() = nullptr);
// For the consoles. True when input that has arrived must be dropped now: at a present
// (ending the stretch when the work is over) and at an input read (ending it).
bool blindpresent();
bool blindread();
// Whether a stretch is still open though its work is over (for the headless console:
// a key the test scripts now is typed after the work).
bool blindended();
// Forgets a stretch (a new console session starts afresh).
void blindreset();

}  // namespace platform

#endif
