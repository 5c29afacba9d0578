"""The character descriptions ("brute.xml", "girl.xml"): layers, the state machine the fighter
controller drives, the hit milestones and the sounds.

The engine's XML parser takes double-quoted attributes only, no entities and no DOCTYPE, and toggles
its in-quotes state at every double quote, comments included: comments here hold no quotes and no angle
brackets. Ids are names defined before their first use."""

class Layer:
    """One layer file: name (also the file's suffix), the definition name and value of its stack id,
    the state it plays for and the definition of that state."""

    def __init__(self, name, define, stack, state=None, state_define=None):
        self.name = name
        self.define = define
        self.stack = stack
        self.state = state
        self.state_define = state_define


# State ids the fighter controllers bind (keys, reactions, knock-outs, victory); the default state is
# free and takes 1. Stacks of the attacks must carry the attack state's id, since a hit milestone's
# stack id picks the reach and damage; every other stack takes an id above 22, where no milestone or
# listener can ever be taken for a blow.
def layers(fighter):
    fourth = "hammer" if fighter.name == "brute" else "spinkick"
    return [
        Layer("body", "L_BODY", 100),
        Layer("idle", "L_IDLE", 101, 1, "ST_IDLE"),
        Layer("walkforward", "L_WALKTOWARDS", 103, 3, "ST_WALKTOWARDS"),
        Layer("walkback", "L_WALKAWAY", 104, 4, "ST_WALKAWAY"),
        Layer("dash", "L_DASH", 121, 21, "ST_DASH"),
        Layer("hop", "L_HOP", 122, 22, "ST_HOP"),
        Layer("jab", "L_ATTACK1", 8, 8, "ST_ATTACK1"),
        Layer("cross", "L_ATTACK2", 9, 9, "ST_ATTACK2"),
        Layer("kick", "L_ATTACK3", 10, 10, "ST_ATTACK3"),
        Layer(fourth, "L_ATTACK4", 11, 11, "ST_ATTACK4"),
        Layer("hithead", "L_HIT1", 112, 12, "ST_HIT1"),
        Layer("hitbody", "L_HIT2", 113, 13, "ST_HIT2"),
        Layer("knockedback", "L_HIT3", 119, 19, "ST_HIT3"),
        Layer("hitheavy", "L_HIT4", 114, 14, "ST_HIT4"),
        Layer("kobackwards", "L_KO1", 115, 15, "ST_KO1"),
        Layer("koforwards", "L_KO2", 116, 16, "ST_KO2"),
        Layer("kospin", "L_KO3", 117, 17, "ST_KO3"),
        Layer("victory", "L_VICTORY", 118, 18, "ST_VICTORY"),
    ]


REACTIONS = (12, 13, 19, 14)
KNOCKOUTS = (15, 16, 17)
VICTORY = 18
ATTACKS = (8, 9, 10, 11)
MOVES = (3, 4, 21, 22)


def transitions(state, default):
    """The states each state accepts: the default state goes anywhere; walks also stop back to the
    default; every state that can be hit takes the reactions and knock-outs, and every one that can
    land a killing blow takes the victory. Knock-outs and victory accept nothing and hold their end."""
    hittable = list(REACTIONS) + list(KNOCKOUTS) + [VICTORY]
    if state == default:
        return list(MOVES) + list(ATTACKS) + hittable
    if state in (3, 4):
        other = 4 if state == 3 else 3
        return [default, other, 21, 22] + list(ATTACKS) + hittable
    if state in (21, 22) or state in ATTACKS or state in REACTIONS:
        return hittable
    return []


# Sounds on the reactions and knock-outs of the fighter hit. They ride on stacks above 22 as plain
# play listeners: the logic controller relays only notify milestones and playlist listeners, and the
# fighter controller counts a blow only from a notify milestone of an attack stack, so no sound can
# deal damage or be counted twice. A reaction starts only when a blow lands, so its sound is the
# sound of the blow that hit.
SAMPLES = (("S_HIT1", 201, "hit1.ogg"), ("S_HIT2", 202, "hit2.ogg"), ("S_HIT3", 203, "hit3.ogg"),
           ("S_KO", 204, "ko.ogg"))


def landing(move):
    """The first key frame at which a knock-out lies as it ends."""
    last = move.keys[-1][1]
    for frame, pose in move.keys:
        if abs(pose.offset[1] - last.offset[1]) < 1.0 and abs(pose.rotation("Hips")[0] - last.rotation("Hips")[0]) < 2.0:
            return frame
    return move.keys[-1][0]


def sounds(fighter, repertoire):
    """[(layer define, sample define, frame)]: what the opponent's blows sound like on this fighter, and
    the knock-out cry and the thud of the body landing."""
    if fighter.name == "girl":
        # The brute's jab, cross, kick and hammer.
        blows = (("L_HIT1", "S_HIT1"), ("L_HIT2", "S_HIT2"), ("L_HIT3", "S_HIT3"), ("L_HIT4", "S_HIT2"))
    else:
        # The girl's jab, cross, high kick and spinning kick.
        blows = (("L_HIT1", "S_HIT1"), ("L_HIT2", "S_HIT1"), ("L_HIT3", "S_HIT3"), ("L_HIT4", "S_HIT3"))
    entries = [(layer, sample, 0) for layer, sample in blows]
    for layer, move in (("L_KO1", "kobackwards"), ("L_KO2", "koforwards"), ("L_KO3", "kospin")):
        entries.append((layer, "S_KO", 0))
        entries.append((layer, "S_HIT2", landing(repertoire.moves[move])))
    return entries


HIT_NAMES = {"L_ATTACK1": ("M_HIT1", 1008), "L_ATTACK2": ("M_HIT2", 1009), "L_ATTACK3": ("M_HIT3", 1010),
             "L_ATTACK4": ("M_HIT4", 1011)}
# A hit milestone stays open two frames from the frame the blow lands.
HIT_WIDTH = 2


def text(fighter, repertoire):
    layer_list = layers(fighter)
    by_state = {layer.state: layer for layer in layer_list if layer.state is not None}
    state_names = {layer.state: layer.state_define for layer in layer_list if layer.state is not None}
    default = 1
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<character>"]
    out.append(" <head>")
    out.append(f"  <name>{fighter.display}</name>")
    out.append("  <made>scripts/make-fight-assets</made>")
    out.append(" </head>")

    out.append(" <definitions>")
    for layer in layer_list:
        if layer.state_define:
            out.append(f'  <d name="{layer.state_define}" value="{layer.state}"/>')
    for layer in layer_list:
        out.append(f'  <d name="{layer.define}" value="{layer.stack}"/>')
    for name, value in HIT_NAMES.values():
        out.append(f'  <d name="{name}" value="{value}"/>')
    for name, value, _ in SAMPLES:
        out.append(f'  <d name="{name}" value="{value}"/>')
    out.append(" </definitions>")

    out.append(" <layers>")
    for layer in layer_list:
        flags = "All" if layer.name == "body" else "Animation"
        out.append(f'  <layer file="{fighter.name}_{layer.name}.fbx" id="{layer.define}" flags="{flags}"/>')
    out.append(" </layers>")

    out.append(f' <states default="{state_names[default]}">')
    for state in sorted(by_state):
        layer = by_state[state]
        looping = state in (default, 3, 4)
        attributes = f'id="{layer.define}" loops="{0 if looping else 1}"'
        if state in ATTACKS:
            # The hit milestone is the stack's first: the step arms it when it starts.
            attributes += ' milestone="0"'
        accepts = transitions(state, default)
        if accepts:
            attributes += ' accept="always"'
        else:
            attributes += ' onEnd="pause"'
        element = layer.name
        out.append(f'  <{element} id="{state_names[state]}">')
        out.append(f"   <animations><a {attributes}/></animations>")
        if accepts:
            out.append("   <transitions>")
            for target in accepts:
                out.append(f'    <transition id="{state_names[target]}"/>')
            out.append("   </transitions>")
        out.append(f"  </{element}>")
    out.append(" </states>")

    out.append(" <milestones>")
    for layer in layer_list:
        if layer.define in HIT_NAMES:
            name, _ = HIT_NAMES[layer.define]
            hit = repertoire.hits[layer.name]
            out.append(f'  <layer id="{layer.define}">')
            out.append(f'   <m name="{name}" type="notify" start="{hit}" end="{hit + HIT_WIDTH}" active="true"/>')
            out.append("  </layer>")
    out.append(" </milestones>")

    out.append(" <audio>")
    out.append("  <media>")
    out.append(f'   <playlist name="{fighter.name}hits">')
    for name, _, file_name in SAMPLES:
        out.append(f'    <sample id="{name}" file="{file_name}" volume="90%"/>')
    out.append("   </playlist>")
    out.append("  </media>")
    out.append('  <sounds mastervolume="100%">')
    entries = sounds(fighter, repertoire)
    for layer_define in dict.fromkeys(layer for layer, _, _ in entries):
        out.append(f'   <layer id="{layer_define}">')
        for layer, sample, frame in entries:
            if layer == layer_define:
                out.append(f'    <sound sample="{sample}" type="play" frame="{frame}" end="{frame + 2}"/>')
        out.append("   </layer>")
    out.append("  </sounds>")
    out.append(" </audio>")
    out.append("</character>")
    return "\n".join(out) + "\n"
