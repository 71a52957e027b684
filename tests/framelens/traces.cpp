// Trace files for the golden listings. Each builder states the bytes of its
// records; the expected listings in golden/ were written from the decoder's
// description of every line, not from its output.
#include "traces.h"

#include "tracegen.h"

using namespace tracegen;

namespace {

// The string is built from the iterator range and not from a C string, so zero octets inside the
// trace are kept.
std::string bin(const Trace &t) {
    Bytes b = t.binary();
    return std::string(b.begin(), b.end());
}

// The neutral frame of these traces: placed around odd or damaged records, it shows whether the
// decoder finds the next record again.
const Bytes kRR = {0x02, 0x01, 0x01, 0x03};
const Bytes kIFrame = {0x00, 0x01, 0x00, 0x00};

// An I frame carrying a Q.931 message with a one-octet call reference 0x81.
Bytes setup(const Bytes &elements, uint8_t type = 0x05) {
    // The 0x01 ahead of 0x81 is the length of the call reference. Frame, discriminator, reference
    // and type take 4 + 1 + 2 + 1 = 8 octets before the first element.
    return cat({kIFrame, message(0x08, {0x01, 0x81}, type, elements)});
}

// Built twice by golden_cases, as binary and as hex text, and both forms must give the same
// listing.
Trace framing() {
    Trace t(2, 2);
    // A lone octet ahead of the first record, so decoding cannot count on the file starting at a
    // record boundary.
    t.raw({0x41}).received(kRR);
    t.received(kRR).raw({0x00});  // rejected: followed by no record type
    t.transmitted(kRR);
    t.received(kRR);  // last record: nothing after it
    return t;
}

Trace l2_frames() {
    Trace t(2, 2);
    t.received(kRR);
    t.received({0x00, 0x01, 0x05, 0x02});
    t.received({0x02, 0x01, 0x09, 0x04});
    t.received({0x02, 0x01, 0x03});
    t.received({0xFC, 0xFF, 0x03, 0x0F, 0x12, 0x34, 0x01, 0xFF});
    t.received({0x02, 0x01, 0x1F});
    t.received({0x02, 0x01, 0x53});
    t.received({0x02, 0x01, 0x7F});
    t.received({0x02, 0x01, 0x73});
    t.received({0x02, 0x01, 0x87});
    t.received({0x02, 0x01, 0xAF});
    // The low bits 01 mark 0x0D as a supervisory frame like those with 0x01, 0x05 and 0x09, but it
    // has both function bits set and ends before a second control octet.
    t.transmitted({0x00, 0x01, 0x0D});
    t.received({0x00, 0x01, 0x0A, 0x0C});
    t.transmitted({0x02, 0x01, 0x00, 0x00});
    t.transmitted({0x00, 0x01, 0x43});
    return t;
}

// Varies one part of the message head at a time: first the type, then the length of the call
// reference, then the protocol discriminator.
Trace messages() {
    Trace t(2, 2);
    const uint8_t types[] = {0x01, 0x02, 0x03, 0x05, 0x07, 0x0D, 0x0F, 0x20, 0x45, 0x46, 0x4D, 0x4E,
                             0x5A, 0x62, 0x64, 0x6A, 0x6E, 0x72, 0x75, 0x79, 0x7B, 0x7D, 0x99};
    // The reference stays at one octet with value 1, so these records differ in nothing but the
    // message type.
    for (uint8_t type : types)
        t.received(cat({kIFrame, message(0x08, {0x01, 0x01}, type)}));
    // The first octet of the reference counts those after it: 2 here, for 0x80 and 0x11.
    t.received(cat({kIFrame, message(0x08, {0x02, 0x80, 0x11}, 0x45)}));
    // The count is 0 although 0x11 and 0x22 follow, so these octets, the type and the 0xA1 are
    // read from a position the count did not cover.
    t.received(cat({kIFrame, message(0x08, {0x00, 0x11, 0x22}, 0x05, {0xA1})}));
    t.received(cat({kIFrame, message(0x08, {0x03, 0x01, 0x02, 0x03}, 0x05)}));
    // Types 0x07, 0x0F and 0x05 were already sent under discriminator 0x08. Repeating them under
    // 0x03 and then 0x43 ties the listing to the pair of discriminator and type.
    t.received(cat({kIFrame, message(0x03, {0x01, 0x01}, 0x07)}));
    t.received(cat({kIFrame, message(0x03, {0x01, 0x01}, 0x0F)}));
    t.received(cat({kIFrame, message(0x03, {0x01, 0x01}, 0x05)}));
    t.transmitted(cat({kIFrame, message(0x43, {0x01, 0x01}, 0x0F)}));
    t.transmitted(cat({kIFrame, message(0x43, {0x01, 0x01}, 0x05)}));
    return t;
}

// 4ESS/5ESS: the common elements, shifts and unknown identifiers.
Trace ie_4ess() {
    Trace t(2, 2);
    // Elements made with ie() carry a length octet; those given as bare octets do not. In Q.931 a
    // shift with bit 4 clear, such as 0x97, holds for the elements that follow, while 0x9E has it
    // set and reaches just the next one, so the order of this list matters.
    t.received(setup(cat({
        ie(0x04, {0x80, 0x90, 0xA2}),
        ie(0x18, {0xA9, 0x83, 0x81}),
        ie(0x08, {0x80, 0x90, 0x5A}),
        ie(0x6C, cat({{0x21, 0x80}, text("1234")})),
        ie(0x70, cat({{0xC1}, text("5678")})),
        ie(0x1E, {0x82, 0x88}),
        ie(0x20, {0x00, 0xE6, 0x12}),
        ie(0x28, text("abc")),
        {0xA0, 0xB0, 0x97, 0x98, 0x9E},
        ie(0x01, {0x81}),
        ie(0x7F, {0xAA, 0xBB}),
        {0x85},
        {0x96},
        ie(0xA1, {0x31, 0x0A}),
    })));
    // A clear top bit means that another octet of the same group follows. The two 0x7D elements
    // show it: 0x91 0x81 ends at once, while 0x91 0x01 0x81 has one more octet before the end.
    // 0x3B is given without a length here, unlike in the basic-rate trace.
    t.received(setup(cat({
        ie(0x03, {0xE1, 0x81, 0x83, 0x0F}),
        ie(0x10, {0x41, 0x42}),
        ie(0x14, {0x0A}),
        ie(0x1C, {0x11, 0x91, 0x55}),
        ie(0x24, {0xC5}),
        ie(0x27, {0x81}),
        ie(0x29, text("123")),
        ie(0x32, {0x41, 0x81}),
        ie(0x34, {0x03}),
        ie(0x39, {0x05, 0x85, 0x03}),
        {0x3B, 0xA1},
        ie(0x6D, {0xA0, 0x50, 0x51}),
        ie(0x71, {0x88, 0x50}),
        ie(0x73, cat({{0x01, 0x02, 0x03, 0x84}, text("98")})),
        ie(0x74, {0x01, 0x02, 0x83, 0xB1, 0x32}),
        ie(0x78, {0xA1, 0xB3}),
        ie(0x79, {0x86}),
        ie(0x7A, {0x04, 0x11, 0x22}),
        ie(0x7E, {0x04, 0x41, 0x42}),
        ie(0x0C, {0x81, 0x31, 0x32}),
        ie(0x7C, {0x88, 0x90, 0x21, 0x02, 0x40, 0x51, 0x81}),
        ie(0x7D, {0x91, 0x81}),
        ie(0x7D, {0x91, 0x01, 0x81}),
    })));
    return t;
}

Trace ie_dms100() {
    // The first argument selects the protocol variant, and with it how the same element
    // identifiers are decoded.
    Trace t(7, 2);
    // The 0x7D element has the same octets as in the 4ESS/5ESS and VN3 traces, so a different line
    // for it comes from the variant and not from the data.
    t.received(setup(cat({
        ie(0x04, {0x88, 0x98, 0x86, 0x21, 0x8F}),
        ie(0x08, {0x80, 0x90}),
        ie(0x20, {0x00, 0x05, 0x01, 0x02, 0x03, 0xA1, 0xA1}),
        ie(0x0C, {0x01, 0xA0, 0xB5}),
        ie(0x28, cat({{0xB1}, text("hi")})),
        ie(0x7D, {0x91, 0x81}),
        {0xA0, 0x97},
        ie(0x18, {0xE9, 0x02, 0x83, 0x85}),
        ie(0x14, {0x45}),
        ie(0x6D, {0xA0, 0x50}),
        ie(0x7C, {0x88, 0x90, 0x41, 0x85}),
    })));
    return t;
}

Trace ie_vn3() {
    Trace t(9, 2);
    // The closing 0x01 0xA1 is a bare pair without a length octet, whereas the 1TR6 and NTT traces
    // send identifier 0x01 with one.
    t.received(setup(cat({
        ie(0x04, {0x80, 0x90, 0xA1}),
        ie(0x08, {0x82, 0x95}),
        ie(0x18, {0xA9, 0x83, 0x81}),
        ie(0x20, {0x02, 0x41, 0x42}),
        ie(0x6D, {0xA0, 0x31, 0x32, 0x33}),
        ie(0x71, {0x80, 0x50}),
        ie(0x7D, {0x91, 0x81}),
        ie(0x14, {0x0A}),
        {0x01, 0xA1},
    })));
    return t;
}

Trace ie_1tr6() {
    Trace t(12, 2);
    // In 0x6C the octet 0x21 has its top bit clear, yet the digits follow directly. The 4ESS/5ESS
    // trace puts 0x80 between them.
    t.received(setup(cat({
        ie(0x01, {0x05, 0x06, 0x07}),
        ie(0x03, text("99")),
        ie(0x6C, cat({{0x21}, text("45")})),
        ie(0x70, cat({{0x81}, text("7")})),
        ie(0x04, {0x80, 0x90, 0xA2}),
        ie(0x08, {0x85, 0x81}),
        ie(0x20, {0x00, 0x11, 0x22, 0x33, 0x44}),
        ie(0x18, {0xA9, 0x83}),
        ie(0x14, {0x0A}),
    })));
    return t;
}

Trace ie_net5() {
    Trace t(17, 2);
    // The cause element starts with 0x00, whose clear top bit brings in 0x81 before the cause
    // octet. That octet is 0x90, or 16 without its top bit, and 0x5A remains as trailing data.
    t.received(setup(cat({
        ie(0x04, {0x88, 0x90, 0x21, 0x48, 0x40, 0x51, 0x81}),
        ie(0x08, {0x00, 0x81, 0x90, 0x5A}),
        ie(0x14, {0x0A}),
        ie(0x20, {0x02, 0xA1, 0x41, 0x42, 0x93}),
    })));
    return t;
}

Trace ie_tph1856() {
    Trace t(16, 2);
    // The 0x04 element chains octets through their top bits: 0x27 is clear and continues into
    // 0x80, which ends that group, and 0x7E then continues into 0x51 and 0x81.
    t.received(setup(cat({
        ie(0x6C, cat({{0x01, 0x83}, text("1")})),
        ie(0x1E, {0x82, 0x88}),
        ie(0x08, {0x82, 0x90}),
        ie(0x04, {0x88, 0x90, 0x27, 0x80, 0x7E, 0x51, 0x81}),
        ie(0x20, {0x00, 0x85}),
        ie(0x6D, {0xA8, 0x50}),
    })));
    return t;
}

Trace ie_ntt() {
    Trace t(11, 2);
    // The 0x20 element starts with the count 3. After 0xA1 come three characters, 0x41 to 0x43,
    // and the two octets 0x94 and 0x95 are left over.
    t.received(setup(cat({
        ie(0x01, {0x82, 0x12, 0x34}),
        ie(0x04, {0x88, 0x90, 0x21, 0xC8}),
        ie(0x08, {0x82, 0x90}),
        ie(0x20, {0x03, 0xA1, 0x41, 0x42, 0x43, 0x94, 0x95}),
    })));
    return t;
}

// No protocol variant: elements that print less, in a transmitted frame so
// that the indentations written on read show.
Trace ie_unspecified() {
    Trace t(14, 2);
    // The 0x20 element consists of a zero count alone, so its contents end before any service
    // octet.
    t.transmitted(setup(cat({
        ie(0x6C, cat({{0x81}, text("5")})),
        ie(0x08, {0x80, 0x90}),
        ie(0x20, {0x00}),
        {0x01, 0xA1},
    })));
    return t;
}

// Transmitted frames, where every indentation shows: octets whose first line
// is a field line, or whose extension-bit line is left out, carry the
// indentation written on read and their own, and an octet that prints nothing
// leaves its indentation before the next line.
Trace ie_tx_1tr6() {
    Trace t(12, 2);
    // The cause octet 0x05 is the 0x85 of the received 1TR6 trace with its top bit cleared, which
    // takes the other path through the extension-bit line.
    t.transmitted(setup(cat({
        ie(0x04, {0x80, 0x90}),
        ie(0x08, {0x05, 0x81}),
        ie(0x20, {0x00, 0x11, 0x22}),
    })));
    return t;
}

Trace ie_tx_vn3() {
    Trace t(9, 2);
    // Three first or last octets repeat the received VN3 trace with the top bit cleared: 0x02 for
    // 0x82, 0x01 for 0x81 and 0x20 for 0xA0.
    t.transmitted(setup(cat({
        ie(0x04, {0x80, 0x90, 0x21}),
        ie(0x08, {0x02, 0x95}),
        ie(0x7D, {0x91, 0x01}),
        ie(0x6D, {0x20, 0x31}),
    })));
    return t;
}

Trace ie_tx_dms100() {
    Trace t(7, 2);
    // The last octet of the 0x04 element, 0x05, has a clear top bit although nothing follows it in
    // the element.
    t.transmitted(setup(cat({
        ie(0x6D, {0xA0, 0x50, 0x51}),
        ie(0x7D, {0x91, 0x81}),
        ie(0x04, {0x80, 0x90, 0x05}),
    })));
    return t;
}

// 4ESS/5ESS transmitted: the service names of a network-specific facility
// and the elements whose first octet is read with its indentation.
Trace ie_tx_4ess() {
    Trace t(2, 2);
    // The five 0x20 elements keep the upper three bits set and vary the low five: 0xE1, 0xE2,
    // 0xE3, 0xE8 and 0xFF give 1, 2, 3, 8 and 31.
    t.transmitted(setup(cat({
        ie(0x20, {0x00, 0xE1}),
        ie(0x20, {0x00, 0xE2}),
        ie(0x20, {0x00, 0xE3}),
        ie(0x20, {0x00, 0xE8}),
        ie(0x20, {0x00, 0xFF}),
        ie(0x7A, {0x04, 0x11}),
        ie(0x14, {0x0A}),
        ie(0x08, {0x80, 0x90, 0x5A}),
    })));
    return t;
}

// Branches of the large decoders not taken by the other traces (4ESS/5ESS).
Trace ie_branches() {
    Trace t(2, 2);
    // The last octets of the 0x04 elements, with the 0xA2 of ie_4ess, cover every value of bits
    // 0x60: 0x82 gives 0, 0xA2 gives 0x20, 0xC2 gives 0x40 and 0xE5 gives 0x60. The elements 0x73
    // and 0x08 are empty, so their decoders must stop before reading a first octet.
    t.received(setup(cat({
        ie(0x04, {0x88, 0x10, 0x23, 0x90, 0xC2}),
        ie(0x04, {0x80, 0x90, 0xE5}),
        ie(0x04, {0x80, 0x90, 0x82}),
        ie(0x18, {0xE9, 0x01, 0x82, 0x83, 0x84}),
        ie(0x20, {0x01, 0xA1, 0x41, 0xA5, 0x2F}),
        ie(0x20, {0x00, 0xFF}),
        ie(0x20, {0x00, 0x81}),
        ie(0x7C, {0x08, 0xC0, 0x10, 0x23, 0x90, 0xE6, 0x81}),
        ie(0x7C, {0x88, 0x90, 0x28, 0x00, 0x7E, 0xD1}),
        ie(0x73, {}),
        ie(0x6C, cat({{0xA1}, text("7")})),
        ie(0x21, {0x55}),
        {0x3A, 0xA1, 0x7B, 0xA1},
        ie(0x08, {}),
        ie(0x1C, {0x91}),
    })));
    return t;
}

// Basic-rate DMS100: the cause and subaddress forms of that variant.
Trace ie_bri_dms100() {
    Trace t(130, 2);
    t.received(setup(cat({
        ie(0x08, {0x00, 0x95}),
        ie(0x6D, {0x20, 0x50, 0x51}),
        ie(0x1E, {0x82, 0x88}),
        ie(0x14, {0x4A}),
    })));
    return t;
}

// Also built twice, as binary and as hex text, against one listing.
Trace bri() {
    Trace t(0x85, 2, 43200, 0);
    t.received(kRR, 1);
    t.transmitted(kRR, 2);
    t.debug(0x0102, 0x0304, "abcd", 0);
    t.stamp(7, "", 0);
    t.received(setup(cat({
                   ie(0x3A, {0x31}),
                   ie(0x3A, {}),
                   ie(0x3B, {0x81, 0x82}),
                   ie(0x7B, {0x01, 0x82}),
                   ie(0x08, {0x80, 0x95}),
                   ie(0x6D, {0xA0, 0x50}),
                   {0x01, 0xA1},
               })),
               3);
    // The longest record: 255 content bytes, then another record.
    t.received(setup(ie(0x28, Bytes(245, 'x'))), 1);
    // The record above is full because 4 frame octets, 1 discriminator, 2 for the reference, 1
    // type, 2 for the element head and 245 characters make 255, the largest value of a one-octet
    // length. This record shows that reading resumes exactly behind it.
    t.received(kRR, 1);
    return t;
}

Trace timestamps() {
    Trace t(2, 2, 43200, 900);
    t.received(kRR);
    t.stamp(1000, "start");
    t.received(kRR);
    t.stamp(1100, "");
    t.received(kRR);
    t.transmitted(kRR);
    t.stamp(1150, "");
    t.debug(0x0102, 0x0304, "abcd");
    // The tick falls from 1150 to 900, so the listing covers a stamp that lies before its
    // predecessor.
    t.stamp(900, "");
    t.received(kRR);
    return t;
}

Trace corrupt() {
    Trace t(2, 2);
    t.raw({0x41});
    t.raw(Bytes(27, 0x00));
    t.received(kRR);
    // The length octet 2 agrees with the two bytes present, so the record is framed correctly and
    // only its content is short. The next record can therefore still be found.
    t.raw({'D', 0x02, 0xAA, 0xBB});  // debug record too short for its words
    t.received(kRR);
    t.raw({'P', 0x03, 0x01, 0x02, 0x03});  // time stamp too short for its tick
    t.received({0x02, 0x01, 0x01});  // RR without its second control octet
    // The frame ends after the two address octets, one octet earlier than the record before it.
    t.transmitted({0x02, 0x01});  // no control field at all
    t.received(setup(cat({ie(0x1E, {0x82}), {0xA1}})));  // element too short
    // The element claims 9 octets, but only 0x80 and one digit remain in the frame.
    t.received(setup(cat({{0x70, 0x09, 0x80}, text("1")})));  // element past the frame
    t.received(kRR);
    return t;
}

Trace dass2() {
    Trace t(20, 2);
    // Sent in both directions, so that the two listings of one frame differ by direction alone.
    // The fourth octet is the message type.
    const Bytes clear = {0x02, 0x0A, 0x03, 0x08, 0x30, 'A', 'B'};
    t.received(clear);
    t.transmitted(clear);
    t.received({0x00, 0x4B, 0x13, 0x00, 0x81, '1', '2'});
    // This frame and the next two stop at the third octet, before any message type.
    t.received({0x02, 0x02, 0xEF});
    t.transmitted({0x02, 0x02, 0x63});
    t.received({0x02, 0x02, 0x55});
    t.received({0x02, 0x02, 0x03, 0x04, 0x99});
    t.received({0x02, 0x02, 0x03, 0x02, 0x81, '9'});
    t.received({0x02, 0x02, 0x03, 0x21, 0x03});
    t.received({0x02, 0x02, 0x03, 0x0C});
    // 0x77 is not in kDs2Types, so this is a type outside the table.
    t.received({0x02, 0x02, 0x03, 0x77});
    t.received({0x02, 0x02, 0x03, 0x0A, 0x0C});
    t.transmitted({0x02, 0x02, 0x03, 0x20, 0x81});
    // Six content bytes, enough for the words that the two-byte 'D' record in corrupt() lacks.
    t.frame('D', {0x01, 0x02, 0x03, 0x04, 'o', 'k'});
    t.received({0x02, 0x0A});
    // Type 0x08 again, but with no octets for its fields.
    t.received({0x02, 0x02, 0x03, 0x08});
    t.stamp(5, "");
    t.received(kRR);
    return t;
}

Trace dpnss_a() {
    Trace t(23, 2);
    // Differs from the frame of the same name in dass2() only in its first octet, 0x00 instead of
    // 0x02.
    const Bytes clear = {0x00, 0x0A, 0x03, 0x08, 0x30, 'A', 'B'};
    t.received(clear);
    t.transmitted(clear);
    t.received({0x00, 0x02, 0x03, 0x45, 0x00, 'x'});
    t.received({0x00, 0x02, 0x03, 0x45, 0x04});
    t.received({0x00, 0x02, 0x03, 0x20});
    t.received({0x00, 0x02, 0x03, 0x44, 0x10, 'z'});
    t.received({0x00, 0x02, 0x03, 0x22});
    t.transmitted({0x00, 0x02, 0x13, 0x00, 0x01, '5'});
    t.received({0x00, 0x02, 0x03, 0x21, 0x05});
    return t;
}

// Every message type of the DASS2/DPNSS table, each with the octets 0x30 'q'
// for its fields.
const uint8_t kDs2Types[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                             0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                             0x26, 0x27, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x50};

Trace dass2_messages() {
    Trace t(20, 2);
    // Each type goes out received and then transmitted, which makes 64 records from the 32 types.
    for (uint8_t type : kDs2Types) {
        t.received({0x02, 0x02, 0x03, type, 0x30, 'q'});
        t.transmitted({0x02, 0x02, 0x03, type, 0x30, 'q'});
    }
    return t;
}

Trace dpnss_messages() {
    Trace t(23, 2);
    // These are the received frames of dass2_messages() unchanged, so the two listings differ only
    // by the variant.
    for (uint8_t type : kDs2Types)
        t.received({0x02, 0x02, 0x03, type, 0x30, 'q'});
    return t;
}

Trace dpnss_b() {
    Trace t(24, 2);
    t.received({0x00, 0x0A, 0x03, 0x08, 0x30, 'A', 'B'});
    t.received({0x02, 0x0A, 0x03, 0x21, 0x05});
    return t;
}

std::string hex_quirks() {
    // Values above 0xFF are cut to their low byte in the ring (0x152 is an
    // 'R'); a token that is not a number ends the input.
    Trace t(2, 2);
    std::string file = t.hex_text();
    // The first six tokens spell an ordinary record: 0x152 is cut to 0x52, then length 4 and the
    // octets 2, 1, 1, 3, in hex with a prefix or a sign. The well-formed record behind zz must not
    // appear in the listing.
    file += "152 4 0x02 01 +1 03 zz 52 04 02 01 01 03\n";
    return file;
}

}  // namespace

// Test names have to be unique because gtest builds the case names from them, while listing names
// may repeat: framing and bri each serve a binary and a hex case.
std::vector<GoldenCase> golden_cases() {
    // Of these cases only dass2 expects exit status 1. Even the corrupt trace expects 0, so
    // damaged records alone do not make decoding fail.
    std::vector<GoldenCase> cases = {
        {"framing", "framing", false, 0, bin(framing())},
        {"framing_hex", "framing", true, 0, framing().hex_text()},
        {"l2_frames", "l2_frames", false, 0, bin(l2_frames())},
        {"messages", "messages", false, 0, bin(messages())},
        {"ie_4ess", "ie_4ess", false, 0, bin(ie_4ess())},
        {"ie_dms100", "ie_dms100", false, 0, bin(ie_dms100())},
        {"ie_vn3", "ie_vn3", false, 0, bin(ie_vn3())},
        {"ie_1tr6", "ie_1tr6", false, 0, bin(ie_1tr6())},
        {"ie_net5", "ie_net5", false, 0, bin(ie_net5())},
        {"ie_tph1856", "ie_tph1856", false, 0, bin(ie_tph1856())},
        {"ie_ntt", "ie_ntt", false, 0, bin(ie_ntt())},
        {"ie_unspecified", "ie_unspecified", false, 0, bin(ie_unspecified())},
        {"ie_branches", "ie_branches", false, 0, bin(ie_branches())},
        {"ie_tx_1tr6", "ie_tx_1tr6", false, 0, bin(ie_tx_1tr6())},
        {"ie_tx_vn3", "ie_tx_vn3", false, 0, bin(ie_tx_vn3())},
        {"ie_tx_dms100", "ie_tx_dms100", false, 0, bin(ie_tx_dms100())},
        {"ie_tx_4ess", "ie_tx_4ess", false, 0, bin(ie_tx_4ess())},
        {"ie_bri_dms100", "ie_bri_dms100", false, 0, bin(ie_bri_dms100())},
        {"bri", "bri", false, 0, bin(bri())},
        {"bri_hex", "bri", true, 0, bri().hex_text()},
        {"timestamps", "timestamps", false, 0, bin(timestamps())},
        {"corrupt", "corrupt", false, 0, bin(corrupt())},
        {"dass2", "dass2", false, 1, bin(dass2())},
        {"dpnss_a", "dpnss_a", false, 0, bin(dpnss_a())},
        {"dpnss_b", "dpnss_b", false, 0, bin(dpnss_b())},
        {"dass2_messages", "dass2_messages", false, 0, bin(dass2_messages())},
        {"dpnss_messages", "dpnss_messages", false, 0, bin(dpnss_messages())},
        {"hex_quirks", "hex_quirks", true, 0, hex_quirks()},
    };
    return cases;
}
