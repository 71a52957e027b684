/*
 * The mode word of the board libraries' calls: EV_ASYNC asks for the
 * operation to be started and its completion posted as an event; 0 waits
 * for it. Every public header whose calls take a mode includes this one, so
 * an application gets the value from whichever header it includes.
 */
#ifndef KVRN_KVMODE_H
#define KVRN_KVMODE_H

#define EV_ASYNC 0x8000

#endif
