// Builds the drop-down menus of a report page: one menu per cell "divMenu0" to "divMenu6".
// Only DOM methods and fixed texts are used; nothing from the report data reaches the menus.
(function () {
  "use strict";

  function buildMenu(cell, title, items) {
    var menu = document.createElement("div");
    menu.className = "lvmenu";
    var head = document.createElement("a");
    head.className = "lvmenu-title";
    head.href = items.length ? items[0][0] : "#";
    head.textContent = title;
    menu.appendChild(head);
    var list = document.createElement("ul");
    for (var i = 0; i < items.length; i++) {
      var li = document.createElement("li");
      var a = document.createElement("a");
      a.href = items[i][0];
      a.textContent = items[i][1];
      li.appendChild(a);
      list.appendChild(li);
    }
    menu.appendChild(list);
    while (cell.firstChild) cell.removeChild(cell.firstChild);
    cell.appendChild(menu);
  }

  // menus: [[title, [[href, text], ...]], ...] for the cells divMenu0, divMenu1 ...
  window.lvBuildMenus = function (menus) {
    for (var i = 0; i < menus.length; i++) {
      var cell = document.getElementById("divMenu" + i);
      if (cell) buildMenu(cell, menus[i][0], menus[i][1]);
    }
  };
})();
