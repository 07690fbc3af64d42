// The Instant menu: On (IO), Off (IF) and Dim (ID) sent at once to every marked unit,
// one direct command per house that has marked units, in house order A..P. Wraps the
// steps of cp290/instant.h with the level prompt and a wait window per house.
#ifndef VANTOREL_CORE_INSTANTCMDS_H
#define VANTOREL_CORE_INSTANTCMDS_H

// Instant On ('O'), Dim ('D'), anything else Off (the menu passes 'F').
void instant(char command);

#endif
