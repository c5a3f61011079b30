// The editor's play margin: its place among the margins and the markers the
// Play pane sets in it (a breakpoint, the statement the play stands at, a
// line the random test never ran).
#pragma once

inline constexpr int kPlayMargin = 1;
inline constexpr int kPlayBreakpointMarker = 10;
inline constexpr int kPlayCurrentMarker = 11;
inline constexpr int kPlayNeverRunMarker = 12;
inline constexpr int kPlayMarkerMask = (1 << kPlayBreakpointMarker) | (1 << kPlayCurrentMarker) | (1 << kPlayNeverRunMarker);
