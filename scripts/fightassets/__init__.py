"""Makers of the fight's own assets: the two fighters (character descriptions, bodies, animations and
textures) and the arena. scripts/make-fight-assets runs them."""
