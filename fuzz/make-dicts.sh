#!/usr/bin/env bash
# Writes the fuzzers' dictionaries (fuzz/dict/*.dict): JSON tokens, each format's field names and,
# for scenes and assets, every registered type, field and operation name found in src/.
# Run it again after adding component types.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/dict

json_tokens() {
    printf '%s\n' '"{"' '"}"' '"["' '"]"' '":"' '","' '"\""' '"true"' '"false"' '"null"' '"-1"' '"0"' \
        '"1e308"' '"-0.0"' '"4294967296"' '"\\u00e4"' '"\\u0000"'
}
# Each word as a quoted JSON string, the way it appears in a file.
quoted() { while read -r w; do printf '"\\"%s\\""\n' "$w"; done; }
names_in_src() { grep -rhoE "$1" src | sed -E 's/.*\("//; s/"$//' | sort -u; }

{
    json_tokens
    printf '%s\n' objects sky name tag active persist position rotation scale components children type \
        template enabled object call MainCamera Untagged | quoted
    names_in_src '(component|asset)<[A-Za-z0-9_:]+>\("[A-Za-z0-9_]+"' | quoted
    names_in_src '\.(field|property<[^>]*>)\("[A-Za-z0-9_]+"' | quoted
    names_in_src 'operation\("[A-Za-z0-9_]+"' | quoted
    printf '%s\n' box sphere cylinder capsule plane quad _EMISSION _MainTex ./ /Canvas \
        prop-street-lamp holds-edge walking-rig materials/Handlauf dialogue/presets/planerin | quoted
} | sort -u > $out/scene_file.dict

{
    json_tokens
    printf '%s\n' type Material ParloLine ParloCondition color emissionColor keywords textures floats \
        textures/handlauf.png sounds/hupe.wav dialogue/conditions/spieler-nah dialogue/presets/planerin | quoted
    names_in_src 'asset<[A-Za-z0-9_:]+>\("[A-Za-z0-9_]+"' | quoted
    names_in_src '\.(field|property<[^>]*>)\("[A-Za-z0-9_]+"' | quoted
} | sort -u > $out/data_asset.dict

{
    json_tokens
    printf '%s\n' actions name type bindings button value passThrough composite 2DVector up down left right \
        '<Keyboard>/' '<Keyboard>/space' '<Gamepad>/leftStick' '<Gamepad>/buttonSouth' \
        '<XRController>{RightHand}/primaryButton' '<XRController>{LeftHand}/devicePosition' | quoted
} | sort -u > $out/input_actions.dict

{
    json_tokens
    printf '%s\n' type DialogueDatabase actors player variables conversations title speaker entries id \
        response actor text links conditions assignments variable op value set add '==' '!=' '<' '<=' '>' '>=' | quoted
} | sort -u > $out/conversation.dict

{
    json_tokens
    printf '%s\n' accessCode streamingAssets fixedTimestep Lindwurm4078 StreamingAssets | quoted
} | sort -u > $out/settings.dict

{
    for w in frames wait key down up mouse move focus text click press release value rotation place call \
        activate deactivate variable print scene forward children left right middle space return \
        '#' ' ' 1e308 -1 0.5 999999999 1234567890 /Canvas Timer.timeRemaining; do
        printf '"%s"\n' "$w"
    done
    # a quote, an escaped quote, tab, carriage return, new line
    printf '%s\n' '"\""' '"\\\""' '"\x09"' '"\x0d"' '"\x0a"'
} | sort -u > $out/script.dict

# PNG: chunk names, the signature, zlib headers, header lengths and sizes at the limits.
printf '%s\n' '"IHDR"' '"IDAT"' '"IEND"' '"PLTE"' '"tEXt"' '"XYZW"' '"\x89PNG\x0d\x0a\x1a\x0a"' \
    '"\x78\x9c"' '"\x78\x01"' '"\x78\xda"' '"\x00\x00\x00\x0d"' '"\x00\x00\x00\x00"' '"\x00\x00\x20\x00"' \
    '"\x00\x00\x20\x01"' '"\x7f\xff\xff\xff"' '"\xff\xff\xff\xff"' '"\x08\x02\x00\x00\x00"' \
    '"\x08\x06\x00\x00\x00"' '"\x08\x03\x00\x00\x00"' '"\x10\x06\x00\x00\x00"' '"\x08\x06\x00\x00\x01"' \
    | sort -u > $out/png.dict
