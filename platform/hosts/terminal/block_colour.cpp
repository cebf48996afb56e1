/*
 * Ranks the sixteen PC colours by distance from one background when constructed, so that picking a
 * block's colour is a walk down a ready order with no distances to work out. The constructor fills
 * both arrays; of() only reads them.
 */
#include "platform/hosts/terminal/block_colour.h"

#include <algorithm>
#include <numeric>

#include "platform/machine/screen/screen_image.h"

namespace garvok {

namespace {

int squared_distance(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (const int shift : {16, 8, 0}) {
        const int difference =
            static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += difference * difference;
    }
    return sum;
}

}  // namespace

BlockColour::BlockColour(std::uint8_t background) {
    std::array<int, 16> distance{};
    for (std::size_t colour = 0; colour < distance.size(); ++colour) {
        distance[colour] = squared_distance(kPcColours[colour], kPcColours[background & 15u]);
    }
    std::iota(order_.begin(), order_.end(), std::uint8_t{0});
    // Stable, so equally distant colours keep the ascending order from iota, by which of() prefers
    // the lower number.
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::uint8_t a, std::uint8_t b) { return distance[a] > distance[b]; });
    for (std::size_t i = 0; i + 1 < order_.size(); ++i) {
        ties_next_[i] = distance[order_[i]] == distance[order_[i + 1]];
    }
}

std::uint8_t BlockColour::of(const Counts& counts) const {
    for (std::size_t i = 0; i < order_.size(); ++i) {
        if (counts[order_[i]] == 0) {
            continue;
        }
        // The first colour present; among those that stand out as much, the commonest.
        std::uint8_t best = order_[i];
        // The walk ends where the run of equal distances does. The strict comparison keeps the
        // earlier colour on equal counts: tied colours counted 3, 5, 5 give the second.
        for (std::size_t j = i; j + 1 < order_.size() && ties_next_[j]; ++j) {
            if (counts[order_[j + 1]] > counts[best]) {
                best = order_[j + 1];
            }
        }
        return best;
    }
    return order_.back();  // an empty block, which a picture never has: the background
}

}  // namespace garvok
