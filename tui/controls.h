// The toolkit's controls that getkey runs on every code it reads (scroll bars and the
// button groups on hot-spot slots), and getkey itself for the fields that wait for a
// key. Each sits above the layer that runs it, so a program face installs them once at
// start-up.
#ifndef VANTOREL_TUI_CONTROLS_H
#define VANTOREL_TUI_CONTROLS_H

void usetoolkitcontrols();

#endif
