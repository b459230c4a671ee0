// The pages' live link to the local UI server. Every binary frame carries
// one 14-byte little-endian message: u16 kind, u16 instance, u16 key,
// f64 value. The server replays the instance's values when the socket
// attaches and after key 0, and echoes every value to its sender, so values
// are applied idempotently and never sent back.
"use strict";

var ZevLink = (function () {
  var kRequestState = 0;
  var kGestureBegin = 1;
  var kGestureEnd = 2;
  var kMessageBytes = 14;

  // The instance from the page's query, else from the server's placeholder.
  function pageInstance(placeholder) {
    var match = /[?&]idx=(\d{1,5})(?:&|$)/.exec(window.location.search);
    var text = match ? match[1] : String(placeholder).trim();
    var number = parseInt(text, 10);
    return isNaN(number) || number > 65535 ? 65535 : number;
  }

  function encode(kind, instance, key, value) {
    var buffer = new ArrayBuffer(kMessageBytes);
    var view = new DataView(buffer);
    view.setUint16(0, kind, true);
    view.setUint16(2, instance, true);
    view.setUint16(4, key, true);
    view.setFloat64(6, value, true);
    return buffer;
  }

  // Opens the link of one page. onValue(key, value) applies a value from
  // the server; it must not send.
  function Link(object, kind, serverAddress, placeholderInstance, onValue) {
    this.kind = kind;
    this.instance = pageInstance(placeholderInstance);
    this.onValue = onValue;
    var address = String(serverAddress).trim() + "/" + object + "/ws?ui=" + kind + "&idx=" + this.instance;
    var link = this;
    this.socket = new WebSocket(address);
    this.socket.binaryType = "arraybuffer";
    this.socket.onopen = function () {
      link.send(kRequestState, 0);
    };
    this.socket.onmessage = function (event) {
      link.receive(event.data);
    };
  }

  Link.prototype.receive = function (data) {
    if (!(data instanceof ArrayBuffer) || data.byteLength !== kMessageBytes) {
      return;
    }
    var view = new DataView(data);
    if (view.getUint16(0, true) !== this.kind || view.getUint16(2, true) !== this.instance) {
      return;
    }
    this.onValue(view.getUint16(4, true), view.getFloat64(6, true));
  };

  Link.prototype.send = function (key, value) {
    if (this.socket.readyState === WebSocket.OPEN) {
      this.socket.send(encode(this.kind, this.instance, key, value));
    }
  };

  Link.prototype.beginGesture = function (key) {
    this.send(kGestureBegin, key);
  };

  Link.prototype.endGesture = function (key) {
    this.send(kGestureEnd, key);
  };

  return { Link: Link };
})();
