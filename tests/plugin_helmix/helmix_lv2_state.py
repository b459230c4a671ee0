"""Writes a jalv state folder (state.ttl) that restores Helmix with the given attributes.

    /usr/bin/python3 helmix_lv2_state.py FOLDER PLUGIN_URI NAME=VALUE...

JUCE's LV2 wrapper keeps the processor's state as one string property,
"<uri>:StateString": the state chunk in JUCE's own base-64 form ("<size>."
then six bits a character, least significant bits first). Helmix's chunk is
its XML behind JUCE's binary header (magic number, string length).
"""
import os
import struct
import sys
from xml.sax.saxutils import quoteattr

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64(data):
    bits = int.from_bytes(data, "little")
    count = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(ALPHABET[(bits >> (6 * i)) & 63] for i in range(count)))


def xml_chunk(attributes):
    text = "<ZEV_TALVERIN_CONTROL %s/>" % " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attributes)
    body = text.encode("utf-8") + b"\0"
    return struct.pack("<II", 0x21324356, len(body) - 1) + body


def main():
    folder, uri = sys.argv[1], sys.argv[2]
    attributes = [item.split("=", 1) for item in sys.argv[3:]]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "state.ttl"), "w") as out:
        out.write(
            "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
            "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n"
            "\tstate:state [\n\t\t<%s:StateString> \"%s\"\n\t] .\n" % (uri, uri, juce_base64(xml_chunk(attributes))))


if __name__ == "__main__":
    main()
