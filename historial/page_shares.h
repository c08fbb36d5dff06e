// The page's room shared out among the logs it carries, as water fills: every
// log that wants no more than an equal share of what is left has all it
// wants, and the rest share what then remains equally. So no log, however
// large, leaves another out, and the small ones, most machines' logs, are
// carried whole.
#pragma once

#include <stdint.h>

// The logs share in their page order; each is asked its part just before it
// is carried, so that what the ones before it left unused goes to the rest.
// Worked out step by step as the logs are carried: the line between the logs
// given all they want and the others only ever moves up the logs ordered by
// what they want, so a page of any number of logs costs one sort.
struct Shares {
    const uint32_t* wanted;  // each log's, by its index; 0 for a size unknown
    uint32_t* byWant;        // the logs that share, least wanted first
    uint32_t sharing;        // how many of them
    uint32_t next;           // of byWant, the first not known to have all it wants
    uint32_t waiting;        // logs not yet carried
    uint32_t past;           // of them, those from `next` on
    uint32_t left;           // the room not yet used
    uint32_t before;         // what the logs not yet carried before `next` want
};

// `byWant` holds the indexes of the `sharing` logs in page order, and is
// sorted here; `wanted` holds what each wants, escaped, by index.
void StartShares(Shares& shares, const uint32_t* wanted, uint32_t* byWant, uint32_t sharing,
                 uint32_t room);
// The part of `log`, the first of byWant's page order not yet carried. One
// whose size is unknown may hold anything: it is given an equal share of
// what is left.
uint32_t PartOf(Shares& shares, uint32_t log);
// `log` carried, taking `used` of the room (no more than its part).
void Carried(Shares& shares, uint32_t log, uint32_t used);
