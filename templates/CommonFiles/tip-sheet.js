// The foldable tip sheet: showMoreAnything(n, anchor) shows the block "hide<n>" and hides the
// link "click<n>" when anchor is not 0, and folds it again when anchor is 0.
function showMoreAnything(n, anchor) {
  "use strict";
  var block = document.getElementById("hide" + n);
  var link = document.getElementById("click" + n);
  if (!block) return false;
  var open = anchor !== 0;
  block.style.display = open ? "block" : "none";
  if (link) link.style.display = open ? "none" : "inline";
  if (open) block.scrollIntoView({ block: "nearest" });
  return false;
}
