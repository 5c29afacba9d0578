// The build phase: the parsed records become materials, stacks loaded from the layer files, milestones,
// sounds, overlays, texts, light corrections, strings and passes, and the character starts its default
// state.
#include "GRPFile3DXML.h"

#include "AIController.h"
#include "AILogic.h"
#include "AIOverlay.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationStack.h"
#include "GRPAnimationStackMilestone.h"
#include "GRPElement.h"
#include "GRPFont.h"
#include "GRPLight.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPPass.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPTextElement.h"
#include "GRPUserDataContainer.h"
#include "GRPWatch.h"
#include "SNDAnimationListener.h"
#include "SNDAnimationManager.h"
#include "SNDElement.h"
#include "SNDFactory.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XTrace.h"

#include <new>

bool GRPFILE3DXML::Build()
{
  progress = 0.0f;
  if (!PublishWhileBuilding(GRPMSG_PROGRESS, XT("GRPFILE3DXML::Build")))
    return false;
  if (!object || !BuildMaterials() || !BuildLayers() || !BuildSounds() || !BuildOverlays())
    return false;
  progress = 100.0f;
  if (!PublishWhileBuilding(GRPMSG_PROGRESS, XT("GRPFILE3DXML::Build")))
    return false;
  if (Stopped(XT("Build")) || !BuildTexts() || Stopped(XT("Build")))
    return false;
  BuildLights();

  GRPANIMATIONCONTROL* control = object->GetAnimationControl();
  for (const std::unique_ptr<LAYER>& layer : layers)
  {
    if (Stopped(XT("Build")))
      return false;
    if (GRPANIMATIONSTACK* stack = control ? control->GetStack(layer->id) : nullptr)
    {
      stack->SetActive(layer->status);
      stack->SetDefaultActive(layer->status);
    }
  }
  BuildStrings();
  // The default state is requested as any state is, through the controller's own request.
  if (AI::CONTROLLER* controller = GetController())
    controller->RequestDefaultState();
  if (control)
    control->Play();
  return BuildPasses();
}

bool GRPFILE3DXML::StopBuild(const XCHAR* step)
{
  XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                     XT("GRPFILE3DXML::%s : the object or the scene loaded into went: the load of %s stops"),
                     step, path.Get());
  return false;
}

bool GRPFILE3DXML::Stopped(const XCHAR* step)
{
  if (!stop)
    return false;
  PrintTrace(4, XT("GRPFILE3DXML::%s : the load of %s was stopped"), step, filename.Get());
  return true;
}

void GRPFILE3DXML::SetPart(uint32_t index, float value)
{
  if (index < partialprogress.GetSize())
    partialprogress.Set(index, value);
}

bool GRPFILE3DXML::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (code == GRPMSG_DESTROYED)
    return true;
  const int32_t type = subject ? subject->GetSubjectType() : 0;
  if (code == GRPMSG_FINISHED && (type == GRPSUBJECTTYPE_LOADER || type == GRPSUBJECTTYPE_FILE3D))
  {
    SetAbort(true);
    return true;
  }
  if (code == GRPMSG_PROGRESS && type == GRPSUBJECTTYPE_FILE3D)
  {
    // The layer's reader, relayed by the layers' front end: its progress is the current layer's part.
    // That reader builds into this load's object and scene, and stops, saying so, once an observer
    // deleted one of them here; BuildLayers then stops after it.
    if (GRPFILE3D* reader = dynamic_cast<GRPFILE3D*>(subject))
      SetPart(partindex, reader->GetProgress());
    Publish(GRPMSG_PROGRESS);
    return true;
  }
  PublishWithParam(code, subject);
  return true;
}

bool GRPFILE3DXML::BuildMaterials()
{
  if (Stopped(XT("BuildMaterials")))
    return false;
  if (materials.empty())
    return true;
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  if (!library)
    return false;
  for (const std::unique_ptr<MATERIAL>& record : materials)
  {
    // The library shares materials by name: a material it holds already (another description's, or
    // this one's loaded before) stays as it is. One that other threads may use is never changed, so a
    // new material is filled first and handed to the library whole.
    if (library->FindMaterial(record->name.Get()))
    {
      record->built = 1;
      continue;
    }
    std::unique_ptr<GRPMATERIAL> material(new (std::nothrow) GRPMATERIAL(record->name.Get()));
    if (!material)
      return false;
    for (const std::unique_ptr<MATERIAL::SLOT>& slot : record->layers)
    {
      // Six files make a cube map, which gets no texture here; a layer without a file has none either.
      if (slot->files.size() == 6 || slot->files.empty())
        continue;
      const XSTRING* file = &slot->files.front().second;
      for (const auto& entry : slot->files)
        if (entry.first == 0)
        {
          file = &entry.second;
          break;
        }
      GRPTEXTURE* texture = library->FindTexture(file->Get());
      if (!texture)
      {
        XSTRING path = SectionFolder(XPATHSMANAGERSECTIONTYPE_GRAPHICS);
        path.Add(*file);
        texture = library->Create(file->Get(), path.Get());
      }
      if (!texture)
      {
        PrintTrace(4, XT("GRPFILE3DXML::BuildMaterials : the texture %s of the material %s cannot be made"),
                   file->Get(), record->name.Get());
        return false;
      }
      material->AddLayer(slot->kind, texture);
    }
    if (!library->AddMaterial(material.get()))
    {
      PrintTrace(4, XT("GRPFILE3DXML::BuildMaterials : the material %s cannot be kept"), record->name.Get());
      return false;
    }
    material.release();
    record->built = 1;
  }
  return true;
}

bool GRPFILE3DXML::BuildLayers()
{
  if (Stopped(XT("BuildLayers")))
    return false;
  progress = 0.0f;
  GRPFILE3D front;
  front.SetObject(object);
  front.SetScene(scene);
  front.SetLogFlags(logflags);
  front.SetLoadFlags(loadflags);
  front.AddObserver(this);

  partialprogress.DeleteAll();
  partindex = 0;
  size_t parts = layers.size();
  if (SNDFACTORY::GetGlobalSoundActive())
    parts += media.size();
  for (size_t index = 0; index < parts; index++)
    if (!partialprogress.Add(0.0f))
      return false;

  for (size_t index = 0; index < layers.size(); index++)
  {
    LAYER* layer = layers[index].get();
    if (Stopped(XT("BuildLayers")))
      return false;
    front.SetLoadFlags(layer->loadflags);
    // The layer's stack is added under the layer's id.
    front.SetStackID(static_cast<int32_t>(layer->id));
    XSTRING path = SectionFolder(XPATHSMANAGERSECTIONTYPE_GRAPHICS);
    path.Add(layer->file);
    PrintTrace(0, XT("Loading layer[%d]: %s"), static_cast<int32_t>(index), layer->file.Get());
    GRPWATCH objectwatch(object);
    GRPWATCH scenewatch(scene);
    const bool loaded = front.Load(path.Get()) != nullptr;
    // An object or scene that went during the layer's load stopped that load, which said so.
    if (!KeepTargets(objectwatch, scenewatch))
      return false;
    if (!loaded)
    {
      PrintTrace(4, XT("    Error loading layer[%d]: %s"), static_cast<int32_t>(index), layer->file.Get());
      return false;
    }
    layer->built = 1;
    SetPart(partindex, 100.0f);
    partindex++;
    if (!PublishWhileBuilding(GRPMSG_PROGRESS, XT("GRPFILE3DXML::BuildLayers")))
      return false;
  }

  GRPANIMATIONCONTROL* control = object->GetAnimationControl();
  for (const std::unique_ptr<LAYER>& layer : layers)
  {
    if (Stopped(XT("BuildLayers")))
      return false;
    if (GRPANIMATIONSTACK* stack = control ? control->GetStack(layer->id) : nullptr)
      SetUpLayerStack(layer.get(), stack);
  }
  // Curves of files loaded after the one that holds their targets bind now that every layer is in.
  if (layers.size() > 1)
  {
    if (Stopped(XT("BuildLayers")))
      return false;
    object->LinkAnimations();
  }
  return ApplyElements();
}

void GRPFILE3DXML::SetUpLayerStack(LAYER* layer, GRPANIMATIONSTACK* stack)
{
  stack->SetSpeed(static_cast<float>(layer->speed));
  stack->SetLoopMode(layer->loopmode);
  switch (layer->trimflags)
  {
  case GRPFILE3DXML_TRIM_START:
    stack->SetFrameRange(layer->trimstart, stack->TimeToFrame(stack->GetStopTime()));
    break;
  case GRPFILE3DXML_TRIM_END:
    stack->SetFrameRange(stack->TimeToFrame(stack->GetTimeOffset()), layer->trimend);
    break;
  case GRPFILE3DXML_TRIM_START | GRPFILE3DXML_TRIM_END:
    stack->SetFrameRange(layer->trimstart, layer->trimend);
    break;
  default:
    break;
  }
  // Calls out to nothing: each milestone is new and unwatched until its stack takes it.
  for (const std::unique_ptr<MILESTONE>& record : layer->milestones)
  {
    GRPANIMATIONSTACKMILESTONE* milestone = new (std::nothrow) GRPANIMATIONSTACKMILESTONE();
    if (!milestone)
      return;
    milestone->SetGUID(record->id);
    milestone->SetName(record->name.Get());
    milestone->SetType(record->type);
    milestone->SetActive(record->active);
    milestone->SetPasses(record->passes);
    milestone->SetStartFrame(record->start);
    milestone->SetEndFrame(record->end);
    milestone->SetParameter(0.0f);
    record->built = 1;
    if (!stack->AddMilestone(milestone))
      delete milestone;
  }
}

bool GRPFILE3DXML::ApplyElements()
{
  GRPANIMATIONCONTROL* control = object->GetAnimationControl();
  for (const auto& attribute : layersattributes)
  {
    if (Stopped(XT("BuildLayers")))
      return false;
    if (attribute.first.Compare(XT("order")) != 0 || !control)
      continue;
    const XSTRING& order = attribute.second;
    if (!order.Compare(XT("NORMAL")) || !order.Compare(XT("DIRECT")))
      control->SetReverseUpdateOrder(false);
    else if (!order.Compare(XT("REVERSED")) || !order.Compare(XT("REVERSE")))
      control->SetReverseUpdateOrder(true);
  }

  // Each element publishes what it is given (GRPMSG_DRAWABLECHANGED): an observer may delete it, any
  // other element, the object or the scene. The records are the reader's own; each element is found
  // again by name, what is left of its record waits for none that went, and the build stops once the
  // object or the scene went.
  GRPWATCH objectwatch(object);
  GRPWATCH scenewatch(scene);
  for (const std::unique_ptr<ELEMENT>& record : elements)
  {
    if (Stopped(XT("BuildLayers")))
      return false;
    GRPELEMENT* element = object->FindElementByNodeName(record->name.Get());
    if (!element)
      continue;
    const GRPWATCH elementwatch(element);
    const auto going = [&] { return elementwatch.IsGone() || objectwatch.IsGone() || scenewatch.IsGone(); };
    if (record->present & GRPFILE3DXML_ELEMENT_PRIORITY)
      element->SetPriority(static_cast<int32_t>(record->priority));
    if (!going() && (record->present & GRPFILE3DXML_ELEMENT_VISIBILITY))
      element->SetAlpha(record->visibility ? 1.0f : 0.0f);
    if (!going() && (record->present & GRPFILE3DXML_ELEMENT_SHADER))
    {
      // An unknown name must not leave the element without a program to draw with.
      GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
      GRPSHADERPROGRAM* program = library ? library->GetProgramByName(record->shader.Get()) : nullptr;
      if (program)
        element->SetProgram(program);
      else
        PrintTrace(4, XT("GRPFILE3DXML::BuildLayers : no shader program is named %s: the element %s keeps its own"),
                   record->shader.Get(), record->name.Get());
    }
    if (!going() && (record->present & GRPFILE3DXML_ELEMENT_MATERIAL) && element->GetNode())
    {
      // Found, not selected: selecting binds textures, which only the drawing thread may do.
      GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
      GRPMATERIAL* material = library ? library->FindMaterial(record->material.Get()) : nullptr;
      if (material)
        element->GetNode()->SetMaterial(material);
      else
        PrintTrace(4, XT("GRPFILE3DXML::BuildLayers : no material is named %s: the element %s keeps its own"),
                   record->material.Get(), record->name.Get());
    }
    if (!KeepTargets(objectwatch, scenewatch))
      return StopBuild(XT("BuildLayers"));
  }
  return true;
}

bool GRPFILE3DXML::BuildSounds()
{
  if (Stopped(XT("BuildSounds")))
    return false;
  if (!SNDFACTORY::GetGlobalSoundActive())
    return true;
  PrintTrace(0, XT("Loading sound manager sounds"));
  const XPATH folder(SectionFolder(XPATHSMANAGERSECTIONTYPE_SOUNDS));

  // The progress of each sample is published, and an observer may delete the manager: it is asked for
  // at each step. It may delete the object or the scene too: the samples stop there.
  for (const std::unique_ptr<MEDIA>& sample : media)
  {
    SNDANIMATIONMANAGER* manager = SNDANIMATIONMANAGER::GetInstance();
    if (!manager)
      break;
    manager->Add(folder, sample->file.Get(), sample->playlist.Get());
    sample->built = 1;
    SetPart(partindex, 100.0f);
    partindex++;
    if (!PublishWhileBuilding(GRPMSG_PROGRESS, XT("GRPFILE3DXML::BuildSounds")))
      return false;
  }

  GRPANIMATIONCONTROL* control = object->GetAnimationControl();
  for (size_t index = 0; index < sounds.size() && control; index++)
  {
    SOUND* record = sounds[index].get();
    if (Stopped(XT("BuildSounds")))
      return false;
    record->built = 1;
    GRPANIMATIONSTACK* stack = control->GetStack(record->layerid);
    if (!stack || (record->sampleid == 0 && record->type != SNDANIMATIONLISTENER_PLAYLIST))
      continue;
    SNDANIMATIONLISTENER* listener = new (std::nothrow) SNDANIMATIONLISTENER();
    if (!listener)
      return false;
    listener->SetName(record->name.Get());
    listener->SetFile(record->file.Get());
    // A signed frame counts from the layer's first frame when positive, from its last one otherwise.
    const float first = static_cast<float>(stack->TimeToFrame(stack->GetTimeOffset()));
    const float last = static_cast<float>(stack->TimeToFrame(stack->GetStopTime()));
    listener->SetStartFrame(!record->framerelative ? record->frame : (record->frame > 0.0f ? first : last) + record->frame);
    listener->SetEndFrame(!record->endrelative ? record->end : (record->end > 0.0f ? first : last) + record->end);
    float factor = record->volumefactor;
    listener->SetSoundType(record->type);
    if (record->type == SNDANIMATIONLISTENER_PLAYLIST)
    {
      factor = 1.0f;
      for (const std::unique_ptr<MEDIA>& sample : media)
        if (!sample->playlist.Compare(record->playlist))
          listener->AddSound(sample->id, &sample->file);
      listener->SetKey(record->sampleid);
    }
    listener->SetVolume(record->volume * mastervolume * factor);
    listener->SetLoop(record->loop);
    listener->SetPasses(record->passes);
    listener->SetIsLocal(record->islocal);
    listener->SetIsRemote(record->isremote);
    listener->SetSoundName(record->playlist.Get());
    listener->SetGUID(stack->GetID());
    PrintTrace(3, XT("[%d / %d]  SND->INIT %s %s"), static_cast<int32_t>(index), static_cast<int32_t>(sounds.size()),
               stack->GetName()->Get(), record->file.Get());
    if (record->type != SNDANIMATIONLISTENER_PLAYLIST && !listener->LoadSound())
    {
      PrintTrace(4, XT(" GRPFILE3DXML::LoadModel() : %s Unable to load sound %s"), stack->GetName()->Get(),
                 record->file.Get());
      delete listener;
      continue;
    }
    if (!stack->AddMilestone(listener))
      delete listener;
  }

  SNDFACTORY* factory = SNDFACTORY::GetInstance();
  for (const std::unique_ptr<MUSIC>& music : musics)
  {
    SNDELEMENT* element = factory ? factory->GetFile(music->file.Get(), false) : nullptr;
    if (!element && factory)
      element = factory->AddFile(folder, music->file.Get(), false);
    if (!element)
    {
      PrintTrace(4, XT(" GRPFILE3DXML::LoadModel() : Unable to load music %s"), music->file.Get());
      continue;
    }
    element->SetLoop(music->loop);
    element->SetVolume(music->volume);
    if (music->playatload)
      factory->PlaySound(element);
    music->built = 1;
  }
  PrintTrace(3, XT("Sound finished!"));
  return true;
}

bool GRPFILE3DXML::BuildOverlays()
{
  if (Stopped(XT("BuildOverlays")))
    return false;
  // The logic is new to this load and the parse kept one overlay per id: every overlay is made here.
  AI::CONTROLLER* controller = GetController();
  // Calls out to nothing: each overlay is new: one not handed to the logic goes unseen.
  for (const std::unique_ptr<OVERLAY>& record : overlays)
  {
    AI::OVERLAY* overlay = new (std::nothrow) AI::OVERLAY();
    if (!overlay || !controller)
    {
      delete overlay;
      return false;
    }
    overlay->SetAnimationID(record->id);
    overlay->SetStatus(record->status);
    overlay->SetName(record->name.Get());
    for (uint32_t id : record->required)
      overlay->GetValidStates()->Add(id);
    for (const auto& link : record->attached)
      overlay->GetLinkedOverlays()->Add(link.first, link.second);
    if (!controller->AddOverlay(overlay->GetAnimationID(), overlay))
    {
      delete overlay;
      continue;
    }
    record->built = 1;
  }
  return true;
}

bool GRPFILE3DXML::BuildTexts()
{
  // Calls out to nothing: each text is new, and what it publishes reaches only the object it is made in.
  for (const std::unique_ptr<TEXTBOX>& record : textboxes)
  {
    if (Stopped(XT("Build")))
      return false;
    GRPNODE* node = object->FindNode(record->name.Get());
    if (!node)
      continue;
    if (object->FindText(record->name.Get()))
    {
      PrintTrace(4, XT("Error when creating additional textbox : %s , locator not found on object"), record->name.Get());
      continue;
    }
    GRPUSERDATACONTAINER* properties = node->GetUserDataContainer();
    properties->Add(XT("Font"), record->font.Get());
    properties->Add(XT("UserMask"), record->mask.Get());
    properties->Add(XT("Align"), record->align.Get());
    properties->Add(XT("UserValue"), record->value.Get());
    properties->Add(XT("Material"), record->material.Get());
    properties->Add(XT("Color"), record->colour.Get());
    record->built = 1;
    GRPTEXTELEMENT* text = object->CreateTextFromLocator(node);
    if (!text)
      continue;
    text->SetProgram(text->SelectProgram());
    const GRPFONT* font = text->GetFont();
    const float advance = font ? font->GetSpaceAdvance() : 0.0f;
    GRPARRAYALIGNTOOL* tool = text->GetAlignTool();
    tool->spacing = GRPPOINT(record->cellspacingrelative ? advance * record->cellspacing : record->cellspacing, 0.0f, 0.0f);
    tool->cell = GRPPOINT(record->cellwidthrelative ? advance * record->cellwidth : record->cellwidth, 0.0f, 0.0f);
    text->SetDistribution(record->distribution);
    // The text was laid out when it was made: again, with its cells and distribution.
    text->Update();
  }
  return true;
}

bool GRPFILE3DXML::BuildLights()
{
  for (const std::unique_ptr<LIGHT>& record : lights)
  {
    XSTRING name;
    name.Format(XT("Model::%s"), record->name.Get());
    GRPLIGHT* light = object->FindLight(name.Get());
    if (!light)
      continue;
    if (record->present & GRPFILE3DXML_LIGHT_MULTIPLIER)
      light->SetMultiplier(light->GetMultiplier() * record->multiplier);
    if (record->present & GRPFILE3DXML_LIGHT_CONSTANT)
      light->SetConstantAttenuation(light->GetConstantAttenuation() + record->constant);
    if (record->present & GRPFILE3DXML_LIGHT_LINEAR)
      light->SetLinearAttenuation(light->GetLinearAttenuation() + record->linear);
    if (record->present & GRPFILE3DXML_LIGHT_QUADRATIC)
      light->SetQuadraticAttenuation(light->GetQuadraticAttenuation() + record->quadratic);
    if (record->present & GRPFILE3DXML_LIGHT_CUBIC)
      light->SetCubicAttenuation(light->GetCubicAttenuation() + record->cubic);
    record->built = 1;
  }
  return true;
}

bool GRPFILE3DXML::BuildStrings()
{
  GRPNODE* root = object->GetNode();
  if (!root)
    return true;
  for (const std::unique_ptr<LANGUAGE>& language : languages)
    for (const auto& entry : language->strings)
      root->GetUserDataContainer()->Add(entry.first.Get(), entry.second.Get());
  return true;
}

bool GRPFILE3DXML::BuildPasses()
{
  if (Stopped(XT("BuildPasses")))
    return false;
  // Calls out to nothing: a pass made here is new, in no scene and unwatched; its Add only lists.
  for (const std::unique_ptr<PASS>& record : passes)
  {
    const bool main = !record->name.Compare(XT("main"));
    GRPPASS* pass = nullptr;
    if (main)
      pass = scene ? scene->GetMainPass() : nullptr;
    else if (GRPPASSMANAGER* manager = GRPPASSMANAGER::GetInstance())
      pass = manager->Create(record->type.Get(), record->priority);
    if (!pass)
    {
      PrintTrace(4, XT("GRPFILE3DXML::BuildPasses : no pass %s"), record->name.Get());
      continue;
    }
    if (!main)
      pass->SetName(record->name.Get());
    // The scene's main pass is drawn on the main thread, under the scene's lock, while this thread loads.
    if (main)
      scene->Lock();
    pass->SetClearMask(record->clearflags);
    pass->SetCameraByName(record->camera.Get());
    if (!main)
      pass->SetLightByName(record->light.Get());
    pass->SetViewportByName(record->viewport.Get());
    pass->SetMaterialName(record->material.Get());
    if (!main)
      pass->SetClone(record->clone);
    pass->SetRect(record->left, record->bottom, record->right, record->top);
    for (const auto& setting : record->settings)
    {
      int32_t key = 0;
      bool decimal = false;
      double number = 0.0;
      ReadSetting(setting.first, setting.second, key, decimal, number);
      if (decimal)
        pass->SetPropertyDouble(key, number);
      else
        pass->SetPropertyInt(key, static_cast<int32_t>(number));
    }
    record->built = 1;
    // The main pass belongs to the scene: it takes no lights, clones or elements from a description.
    if (main)
    {
      scene->Unlock();
      continue;
    }

    XVECTOR<GRPELEMENT*>* list = object->GetElements();
    for (const XSTRING& name : record->accept)
      for (uint32_t index = 0; index < list->GetSize(); index++)
        if (!list->FastGet(index)->GetName()->Compare(name))
          pass->Add(list->FastGet(index));
    if (!record->reject.empty())
      for (uint32_t index = 0; index < list->GetSize(); index++)
      {
        bool rejected = false;
        for (const XSTRING& name : record->reject)
          rejected = rejected || !list->FastGet(index)->GetName()->Compare(name);
        if (!rejected)
          pass->Add(list->FastGet(index));
      }
    object->AddPass(pass);
    if (!record->camera.IsEmpty())
      pass->SetCamera(object->FindCamera(record->camera.Get()));
    if (!record->light.IsEmpty())
      pass->SetLight(object->FindLight(record->light.Get()));
  }
  return true;
}
