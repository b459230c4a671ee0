// The pages' controls, built from a table of keys. A slider wraps every
// continuous edit in gesture messages and ignores the echoes of its key
// while it is being edited; toggles, lists and numbers send single values.
// Values from the server set a control only when they differ.
"use strict";

var ZevControls = (function () {
  function row(label, control, unit) {
    var line = document.createElement("label");
    line.className = "row";
    var name = document.createElement("span");
    name.className = "name";
    name.textContent = label;
    line.appendChild(name);
    line.appendChild(control);
    if (unit !== undefined) {
      var shown = document.createElement("output");
      shown.className = "unit";
      line.appendChild(shown);
    }
    return line;
  }

  function Page(link) {
    this.link = link;
    this.controls = {};
  }

  Page.prototype.showValue = function (entry) {
    var shown = entry.row.querySelector("output");
    if (shown) {
      shown.textContent = Number(entry.element.value).toFixed(entry.control.decimals || 0) + (entry.control.unit || "");
    }
  };

  Page.prototype.slider = function (control) {
    var page = this;
    var input = document.createElement("input");
    input.type = "range";
    input.min = control.min;
    input.max = control.max;
    input.step = control.step;
    input.value = control.initial !== undefined ? control.initial : control.min;
    input.dataset.key = control.key;
    var entry = { control: control, element: input, editing: false };
    entry.row = row(control.label, input, control.unit || "");
    function begin() {
      if (!entry.editing) {
        entry.editing = true;
        page.link.beginGesture(control.key);
      }
    }
    function end() {
      if (entry.editing) {
        entry.editing = false;
        page.link.endGesture(control.key);
      }
    }
    input.addEventListener("pointerdown", begin);
    input.addEventListener("keydown", begin);
    input.addEventListener("input", function () {
      begin();
      page.showValue(entry);
      page.link.send(control.key, Number(input.value));
    });
    input.addEventListener("pointerup", end);
    input.addEventListener("pointercancel", end);
    input.addEventListener("keyup", end);
    input.addEventListener("change", end);
    input.addEventListener("blur", end);
    entry.apply = function (value) {
      if (entry.editing || Number(input.value) === value) {
        return;
      }
      input.value = value;
      page.showValue(entry);
    };
    this.showValue(entry);
    return this.add(entry);
  };

  Page.prototype.toggle = function (control) {
    var page = this;
    var input = document.createElement("input");
    input.type = "checkbox";
    input.dataset.key = control.key;
    var entry = { control: control, element: input };
    entry.row = row(control.label, input);
    input.addEventListener("change", function () {
      page.link.send(control.key, input.checked ? 1 : 0);
    });
    entry.apply = function (value) {
      var on = value !== 0 && value !== -1;
      if (input.checked !== on) {
        input.checked = on;
      }
    };
    return this.add(entry);
  };

  Page.prototype.list = function (control) {
    var page = this;
    var select = document.createElement("select");
    select.dataset.key = control.key;
    control.items.forEach(function (text, index) {
      var option = document.createElement("option");
      option.value = String(index);
      option.textContent = text;
      select.appendChild(option);
    });
    var entry = { control: control, element: select };
    entry.row = row(control.label, select);
    select.addEventListener("change", function () {
      page.link.send(control.key, Number(select.value));
    });
    entry.apply = function (value) {
      // The plug-ins read a list key's integer part, dropping any fraction.
      var index = Math.trunc(value);
      if (index >= 0 && index < control.items.length && Number(select.value) !== index) {
        select.value = String(index);
      }
    };
    return this.add(entry);
  };

  Page.prototype.number = function (control) {
    var page = this;
    var input = document.createElement("input");
    input.type = "number";
    input.min = control.min;
    input.max = control.max;
    input.step = 1;
    input.value = 0;
    input.dataset.key = control.key;
    var entry = { control: control, element: input };
    entry.row = row(control.label, input);
    input.addEventListener("change", function () {
      if (input.value.trim() === "") {
        return; // emptied: nothing to send until a number is typed
      }
      var value = Math.round(Number(input.value));
      if (isNaN(value)) {
        return;
      }
      value = Math.min(control.max, Math.max(control.min, value));
      input.value = value;
      page.link.send(control.key, value);
    });
    entry.apply = function (value) {
      if (document.activeElement !== input && Number(input.value) !== value) {
        input.value = value;
      }
    };
    return this.add(entry);
  };

  // A value the processor announces; shown, never sent. -1: never set.
  Page.prototype.readout = function (control) {
    var shown = document.createElement("output");
    shown.dataset.key = control.key;
    shown.textContent = "\u2013";
    var entry = { control: control, element: shown, value: -1 };
    entry.row = row(control.label, shown);
    entry.apply = function (value) {
      entry.value = value;
      shown.textContent = value === -1 ? "\u2013" : control.format(value);
      if (control.onChange) {
        control.onChange(value);
      }
    };
    return this.add(entry);
  };

  Page.prototype.add = function (entry) {
    this.controls[entry.control.key] = entry;
    return entry;
  };

  // A titled card holding the rows of the given entries.
  Page.prototype.card = function (parent, title, entries) {
    var card = document.createElement("section");
    card.className = "card";
    var heading = document.createElement("h2");
    heading.textContent = title;
    card.appendChild(heading);
    entries.forEach(function (entry) {
      card.appendChild(entry.row);
    });
    parent.appendChild(card);
    return card;
  };

  Page.prototype.apply = function (key, value) {
    var entry = this.controls[key];
    if (entry) {
      entry.apply(value);
    }
  };

  return { Page: Page };
})();
