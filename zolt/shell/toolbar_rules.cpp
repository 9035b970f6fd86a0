/*
 * Turns toolbar positions into a display order and rewrites them after a drag; ShiftForDrag
 * expects the positions ascending in array order.
 */
#include "shell/toolbar_rules.h"

#include <algorithm>
#include <numeric>

std::vector<size_t> OrderByPosition(const std::vector<int> &positions)
{
    std::vector<size_t> order(positions.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return positions[a] < positions[b]; });
    return order;
}

void ShiftForDrag(std::vector<int> &p, size_t dragged, size_t target)
{
    if (dragged >= p.size() || target >= p.size())
        return;
    const std::vector<int> before = p;
    int targetPosition = before[target];
    int draggedPosition = before[dragged];
    if (targetPosition < draggedPosition) {
        // Each button in between takes its array neighbour's old position: with {0,1,2,3},
        // dragging 3 onto 1 gives {0,2,3,1}.
        for (size_t i = 0; i + 1 < p.size(); ++i)
            if (targetPosition <= before[i] && before[i] < draggedPosition)
                p[i] = before[i + 1];
    } else {
        for (size_t i = p.size(); i-- > 1;)
            if (draggedPosition < before[i] && before[i] <= targetPosition)
                p[i] = before[i - 1];
    }
    p[dragged] = targetPosition;
}
