// The toolbar's ordering rules: positions sorted with the template's order kept
// for equal ones, and the shifting when a button is dragged onto another.
#pragma once
#include <cstddef>
#include <vector>

// The order of the buttons by position, ascending; equal positions keep the
// order they came in.
std::vector<size_t> OrderByPosition(const std::vector<int> &positions);

// Positions in array order. The dragged button takes the target's position and
// the buttons in between move one slot towards the one it left.
void ShiftForDrag(std::vector<int> &positions, size_t dragged, size_t target);
