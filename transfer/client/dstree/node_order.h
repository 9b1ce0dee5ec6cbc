// Rules of the data-source window that need no window: the order of sibling items.
#pragma once

class KT_DsTreeNode;

namespace tarvex {

// Three-way order of two sibling nodes: among favourites, one that names the local computer
// after one that does not; a folder before anything else; then display names ignoring case.
[[nodiscard]] int CompareDsNodes(const KT_DsTreeNode& a, const KT_DsTreeNode& b);

}  // namespace tarvex
